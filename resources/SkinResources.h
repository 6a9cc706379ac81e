#pragma once
// The default skin pictures, linked into the program from the static library
// qnskin. Call QnInitSkinResources() once, before the first picture is opened;
// then every picture is ":/skin/<name>" (name without extension) and the
// manifest ":/skin/pictures.txt" gives each picture's kind and size, one line
// "name kind width height" (kind JPEG, PNG, BMP or ICO).
void QnInitSkinResources();
