#ifndef DIALOGMANAGER_H
#define DIALOGMANAGER_H

#include "UIComponent.h"

class DialogManager;

typedef void (*DialogCallback)(void* clientData);

// What one post hands to its button callbacks; deleted once a button of
// that post (or the window manager's close) has been handled.
class DialogCallbackData {
  public:
    DialogCallbackData(DialogManager* manager, void* clientData, DialogCallback ok,
                       DialogCallback cancel, DialogCallback help)
        : _dialogManager(manager), _ok(ok), _help(help), _cancel(cancel), _clientData(clientData)
    {
    }
    DialogManager* dialogManager() const { return _dialogManager; }
    DialogCallback ok() const { return _ok; }
    DialogCallback help() const { return _help; }
    DialogCallback cancel() const { return _cancel; }
    void* clientData() const { return _clientData; }

  private:
    DialogManager* _dialogManager;
    DialogCallback _ok;
    DialogCallback _help;
    DialogCallback _cancel;
    void* _clientData;
};

// Posts one kind of dialog. The kept dialog (_w) is reused; a post while it
// is on the screen gets a temporary dialog that is destroyed after OK or
// Cancel. Everything done to "the dialog" after a post (title, button
// labels, children) addresses the dialog of the latest post while it
// exists, else the kept one.
class DialogManager : public UIComponent {
  public:
    void widgetDestroyed() override;
    virtual Widget createDialog(Widget parent) = 0;
    virtual Widget post(const char* text, void* clientData = nullptr, DialogCallback ok = nullptr,
                        DialogCallback cancel = nullptr, DialogCallback help = nullptr);
    virtual void title(const char* text);

    static void forceUpdate(Widget w);

  protected:
    explicit DialogManager(const char* name);

    Widget getDialog();
    // The dialog of the latest post while it exists, else the kept dialog.
    Widget currentDialog() const { return _posted ? _posted : _w; }
    // Adds a post's callbacks, shows the buttons that have one and hides
    // the others, then manages the dialog.
    Widget showDialog(Widget dialog, void* clientData, DialogCallback ok, DialogCallback cancel,
                      DialogCallback help);
    void cleanup(Widget dialog, DialogCallbackData* data);
    void setButtonLabel(const char* resource, const char* label);

    static void okCallback(Widget w, XtPointer clientData, XtPointer);
    static void cancelCallback(Widget w, XtPointer clientData, XtPointer);
    static void helpCallback(Widget w, XtPointer clientData, XtPointer);
    static void destroyTmpDialogCallback(Widget w, XtPointer, XtPointer);

  private:
    static void answer(Widget dialog, DialogCallbackData* data, DialogCallback callback);
    static void windowClosedCallback(Widget shell, XtPointer clientData, XtPointer);
    static void tmpDialogDestroyedCallback(Widget w, XtPointer clientData, XtPointer);

    Widget _posted;
};

#endif
