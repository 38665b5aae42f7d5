/*
 * Makes three functions available to translation tables by name, one of which types its parameter
 * into a text widget.
 */
#include "Actions.h"

#include "FontChooser.h"
#include "InstallerSplash.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>

void insertchar(Widget widget, XEvent*, String* params, Cardinal* paramCount)
{
    if (*paramCount != 1)
        return;
    // Motif has separate calls for its two text widget classes; on a widget of neither class, the
    // action does nothing.
    if (XmIsTextField(widget))
        XmTextFieldInsert(widget, XmTextFieldGetInsertionPosition(widget), params[0]);
    else if (XmIsText(widget))
        XmTextInsert(widget, XmTextGetInsertionPosition(widget), params[0]);
}

void RegisterInstallerActions(XtAppContext app)
{
    static XtActionsRec actions[] = {
        {const_cast<char*>("insert-char"), insertchar},
        {const_cast<char*>("ss_down"), ss_down},
        {const_cast<char*>("search-list"), search_list},
    };
    XtAppAddActions(app, actions, XtNumber(actions));
}
