/*
 * Derives the allowed edit commands from the focused control's state; a read-only box can offer
 * only copy and select all.
 */
#include "app/EditActions.h"

TEditAvailability EditAvailability(const TEditBoxState& box)
{
    if (!box.isEditBox)
        return {};
    const bool writable = !box.readOnly;
    return {
        .cut = box.hasSelection && writable,
        .copy = box.hasSelection,
        .paste = writable && box.clipboardHasText,
        .selectAll = !box.empty,
        .undo = box.canUndo && writable,
        .del = box.hasSelection && writable,
    };
}
