#pragma once
// The longest message each kind of the program's boxes shows, for the tour
// to picture and the text-fit test to check.
#include <string>
#include <vector>

class TFormProgressMsg;

namespace qntour {

struct BoxMessage {
    std::string text;
    int okCancel = 0; // as ShowMessageBox takes it
};

// As the program words them here: with OK, what it says of a file it
// cannot use, naming the file and why (the settings store a link or a
// folder); with OK and Cancel, the longest question, naming a device by a
// name of the most characters a name has.
std::vector<BoxMessage> LongestMessages();

// Leaves a key file too short to be a key in the configuration folder and
// reads it as the program reads its keys: the program tells it in its
// message box once the box is free. False when the file could not be made.
bool ShortenKeyFile();

// The progress box shown as a connection with a PIN runs, at the last step
// it shows.
void ShowLongestProgress(TFormProgressMsg &box);

} // namespace qntour
