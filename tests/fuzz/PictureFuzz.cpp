// Pictures as a skin names them: the first byte picks the kind (bitmap,
// icon, JPEG, PNG), the rest is the file.
#include "FuzzSupport.h"

#include "platform/vcl/Graphics.h"
#include "platform/vcl/qt/QtBridge.h"

#include <exception>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fuzz::Folder();
    vclqt::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const TGraphicKind kinds[] = {TGraphicKind::Bitmap, TGraphicKind::Icon, TGraphicKind::Jpeg, TGraphicKind::Png};
    const TGraphicKind kind = kinds[data[0] % 4];
    TPicture picture;
    try {
        picture.LoadFromData(kind, data + 1, size - 1);
    } catch (const std::exception &) {
        return 0; // the class library's picture error: refused, as it should be
    }
    // A picture that loaded can be drawn from.
    if (picture.Width < 0 || picture.Height < 0)
        std::abort();
    picture.Bitmap();
    return 0;
}
