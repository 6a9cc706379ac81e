#pragma once
// The hidden resource form: the user-interface strings and every skin
// picture, with QnSkin.ini applied. Created second at start-up, before every
// window that takes strings or pictures from it.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "ui/QnImage.h"
#include "ui/Uistr.h"

#include <string>
#include <string_view>

class TFormResource : public TForm {
public:
    // The program's folder is the executable's.
    explicit TFormResource(TComponent *AOwner);
    // The same with the program's folder given: the language files and
    // QnSkin.ini are read from there.
    TFormResource(TComponent *AOwner, const std::string &programFolder);
    ~TFormResource() override;

    // The stored pictures, each an image component of this name holding its
    // built-in picture or the skin's.
#define SKIN_PICTURE(name, kind, width, height)        TImage *name = nullptr;
#define SKIN_BUTTON_PICTURE(name, kind, width, height) TQnImage *name = nullptr;
#include "ui/SkinPictures.inc"
#undef SKIN_PICTURE
#undef SKIN_BUTTON_PICTURE

    CUISTR m_UIStr;

    void FormCreate(TObject *Sender);
    // Applies QnSkin.ini of the program's folder. A picture file that exists
    // but cannot be loaded throws the class library's picture error; the keys
    // after it are not applied.
    void LoadSkin();
    void LoadSkinImage(TImage *image, const std::string &path);
    void SetSkinImagePos(TImage *image, const std::string &value);

    // The folder the strings and the skin come from, with a trailing '/'.
    const std::string &ProgramFolder() const
    {
        return m_strFolder;
    }
    // A stored picture by name, or null.
    TImage *StoredImage(std::string_view name) const;

    // The stored pictures and the skin keys that reach them, for tests and tools.
    struct SkinKey {
        const char *section;
        const char *key;
        const char *image;
        bool position;
    };
    static int SkinKeyCount();
    static const SkinKey &SkinKeyAt(int index);
    static int StoredImageCount();
    static const char *StoredImageName(int index);

private:
    std::string m_strFolder;
    void BuildComponents();
    void LoadEmbeddedPictures();
};

extern TFormResource *FormResource;

// The text of an entry of the resource form's table; empty before it exists.
const std::string &UIStr(TUIStrId id);

// A position value of QnSkin.ini: optional blanks, a signed decimal number, a
// comma directly after it, optional blanks, a signed decimal number; the rest
// is ignored. False (and 0,0) when the two numbers are not there.
bool ParseSkinPosition(std::string_view value, int &left, int &top);
