#ifndef FONTPREVIEW_H
#define FONTPREVIEW_H

#include <memory>
#include <string>

#include "UIComponent.h"
#include "dpsclient.h"
#include "dpsfontpanelwraps.h"

class QenApp;
class ScratchFile;
class SetItem;

// "Font Previewer": the facts about a font item of the catalog and a row of
// its glyphs, drawn through Display PostScript from the item's preview copy
// on the disc at a size the user sets, and a font sample printed through the
// disc's printer script. One per process, made by the application object;
// each Preview shows its item in it.
class FontPreview : public UIComponent {
  public:
    FontPreview(const char* name, QenApp* app);
    ~FontPreview() override;
    const char* typeName() override { return "FontPreview"; }

    // Builds the dialog on parent, realized and not yet shown, with a
    // context drawing in it when the application has Display PostScript.
    void initialize(Widget parent);

    // Shows the item, or posts why it cannot; an item that cannot be
    // shown leaves the dialog as it was, and down.
    void CreateMessageAndSetFont(SetItem* item);
    // The preview copy as PFA, downloaded into the context.
    void LoadFont(DPSContext context);
    // Draws the row of glyphs at the size the size field holds.
    void redisplay();
    // The scroll bar's value into the size field.
    void incDec(int value);
    // A size typed into the size field moves the scroll bar to it, so that
    // its arrows step on from there.
    void sizeTyped();
    // Print Font Sample: the sample to the chosen printer, then the dialog goes down.
    void print();
    void printFontSample(const char* printer);
    // Runs the printer script's PrintSample and waits for it.
    void PrintSample(const char* printer, const char* pfaPath, const char* fontName);

    // The context drawing in the dialog, or null without Display PostScript.
    DPSContext context() const { return _context; }
    const std::string& fontName() const { return _fontName; }

  private:
    void createDialog(Widget parent);
    void readResources();
    void createSampleArea(Widget parent);
    void createSizeArea(Widget parent);
    void createPrinterArea(Widget parent);
    void createContext();
    void disableDrawing();
    void postError(const char* title, const std::string& text);
    // The preview copy converted into pfa; false (and said) when it fails.
    bool convertPreviewCopy(const std::string& pfa);
    // LoadFont in two halves: the font is sent, and the dialog made ready
    // while the context runs it; then its outcome is awaited. False when
    // nothing was sent (and said).
    bool startLoadingFont(DPSContext context, DPSFontDownloadState* download);
    void finishLoadingFont(DPSContext context, DPSFontDownloadState* download);

    static void redisplayCallback(Widget, XtPointer clientData, XtPointer);
    static void incDecCallback(Widget, XtPointer clientData, XtPointer callData);
    static void sizeTypedCallback(Widget, XtPointer clientData, XtPointer);
    static void printCallback(Widget, XtPointer clientData, XtPointer);

    QenApp* _app;
    int _reply;
    Widget _sizeLabel;
    Widget _sizeField;
    Widget _scrollBar;
    Widget _drawingArea;
    Window _drawingWindow;
    GC _gc;
    Widget _sampleLabel;
    Widget _printerChooser;
    Widget _printButton;
    DPSContext _context;
    bool _downloadProcedureSent;

    // The font shown: its FontName, where it lies on the disc, a copy of its
    // preview taken from the disc, and whether that is a Macintosh font.
    std::string _fontName;
    std::string _itemPath;
    std::string _previewPath;
    std::unique_ptr<ScratchFile> _previewCopy;
    bool _macPreview;
    const char* _macName;
    // The font last downloaded into the context.
    std::string _loadedFontName;

    // The component's resources.
    struct Resources {
        char* noDPSExtention;
        char* cantPreviewOblique;
    } _resources;
};

#endif
