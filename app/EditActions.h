#pragma once

// Which of the six edit commands the focused control allows. Only the three
// text boxes take edit commands; with a button or a radio button focused all
// six are off, so that their keys reach that control as ordinary keys.

struct TEditBoxState {
    bool isEditBox = false;  // false: anything but one of the three text boxes has the focus
    bool readOnly = false;
    bool hasSelection = false;
    bool empty = true;
    bool canUndo = false;
    bool clipboardHasText = false;
};

struct TEditAvailability {
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool selectAll = false;
    bool undo = false;
    bool del = false;

    friend bool operator==(const TEditAvailability&, const TEditAvailability&) = default;
};

TEditAvailability EditAvailability(const TEditBoxState& box);
