#include "SkinResources.h"

#include <QtCore/qglobal.h>

// Referencing the resource's initialiser from here keeps the linker from
// dropping the pictures out of the static library.
void QnInitSkinResources()
{
    Q_INIT_RESOURCE(skin);
}
