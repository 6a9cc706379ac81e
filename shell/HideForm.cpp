/*
 * Gives the form a fixed name, caption, position, size, colour and font, and adds no controls.
 */
#include "shell/HideForm.h"

TFormHide *FormHide = nullptr;

TFormHide::TFormHide(TComponent *AOwner) : TForm(AOwner)
{
    Name = "FormHide";
    Caption = "Quenor WLAN Utility";
    Left = 0;
    Top = 0;
    ClientWidth = 312;
    ClientHeight = 216;
    Color = clBtnFace;
    Font->Name = "Tahoma";
    Font->Height = -11;
}
