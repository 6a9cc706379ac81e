#include "shell/HideForm.h"

#include "shell/MainForm.h"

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

void TFormHide::Dispatch(TMessage &Message)
{
    if (Message.Msg == TFormMain::MSG_UI_SHOW && FormMain) {
        FormMain->Perform(Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    TForm::Dispatch(Message);
}
