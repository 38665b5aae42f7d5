#ifndef SOFTWARESETUP_H
#define SOFTWARESETUP_H

#include <string>

#include "UIComponent.h"

// The "Setup Information" dialog: where installations put fonts (a
// PostScript resource directory) and software or clip art. The directories
// are remembered for the run and kept in the user's preferences file.
class SoftwareSetup : public UIComponent {
  public:
    // The dialog on parent (the main window); its fields start from the
    // preferences, or from the user's defaults, and are saved at once.
    SoftwareSetup(const char* name, Widget parent);
    ~SoftwareSetup() override;
    const char* typeName() override { return "SoftwareSetup"; }

    virtual void save();
    virtual void save_destination();
    virtual void save_ca_destination();
    virtual void restoreDefaults();
    virtual void center();
    void manage() override;

    // The remembered directories; an installation stores those it used and
    // then saves them with save_destination or save_ca_destination.
    const std::string& destination() const { return _destination; }
    const std::string& caDestination() const { return _caDestination; }
    void setDestination(const std::string& directory) { _destination = directory; }
    void setCaDestination(const std::string& directory) { _caDestination = directory; }

    // The user's default font and software directories: under the home
    // directory, or the system's for root.
    static std::string defaultDestination();
    static std::string defaultCaDestination();

  private:
    void createDialog(Widget parent);
    void createFields();
    Widget createField(Widget form, const char* name, const char* labelName, Widget above,
                       Widget* label);
    void ok();
    void cancel();

    static void okCallback(Widget, XtPointer clientData, XtPointer);
    static void cancelCallback(Widget, XtPointer clientData, XtPointer);
    static void restoreDefaultsCallback(Widget, XtPointer clientData, XtPointer);

    Widget _destDir;
    Widget _caDestDir;
    Widget _destDirLabel;
    Widget _caDestDirLabel;
    std::string _destination;
    std::string _caDestination;
};

#endif
