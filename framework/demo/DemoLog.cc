/*
 * Shows a read-only, scrolling text area in its own window and adds one line per append, keeping
 * the newest line in view. The text widget exists only once createWorkArea has run; before that,
 * append and clear do nothing.
 */
#include "DemoLog.h"

#include <Xm/Form.h>
#include <Xm/Text.h>
#include <string>

namespace {
const char* logResources[] = {
    ".title: Messages",
    ".x: 560",
    ".y: 40",
    "*log.rows: 14",
    "*log.columns: 44",
    nullptr,
};
}

DemoLog::DemoLog(const char* name) : MsgWindow(name), _text(nullptr)
{
}

void DemoLog::initialize(Widget parent)
{
    setDefaultResources(parent, logResources);
    MsgWindow::initialize(parent);
    append("Replies to the dialogs appear here.");
}

Widget DemoLog::createWorkArea(Widget parent)
{
    Arg args[3];
    XtSetArg(args[0], XmNeditMode, XmMULTI_LINE_EDIT);
    XtSetArg(args[1], XmNeditable, False);
    XtSetArg(args[2], XmNcursorPositionVisible, False);
    _text = XmCreateScrolledText(parent, const_cast<char*>("log"), args, 3);
    // XmCreateScrolledText returns the text widget, but its parent, the scrolled window, is the
    // form's child, so the attachments must go there.
    XtVaSetValues(XtParent(_text), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    return _text;
}

void DemoLog::append(const char* line)
{
    if (!_text)
        return;
    std::string text = std::string(line) + "\n";
    // Inserting at the last position adds to the end without resending the whole text.
    XmTextInsert(_text, XmTextGetLastPosition(_text), const_cast<char*>(text.c_str()));
    XmTextShowPosition(_text, XmTextGetLastPosition(_text));
}

void DemoLog::clear()
{
    if (_text)
        XmTextSetString(_text, const_cast<char*>(""));
}
