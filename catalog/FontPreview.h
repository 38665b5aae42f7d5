#ifndef FONTPREVIEW_H
#define FONTPREVIEW_H

#include <memory>
#include <set>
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
    // A new size: the area made as high as the row needs, then the row drawn.
    void sizeChanged();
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
    // A font is being downloaded into the context: the dialog is up, with
    // a busy pointer, and draws nothing until the font has come.
    bool loading() const { return _loading; }

  private:
    void createDialog(Widget parent);
    void readResources();
    void createSampleArea(Widget parent);
    void createSizeArea(Widget parent);
    void createPrinterArea(Widget parent);
    void attachAreas(Widget separator);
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
    // Manages the dialog and lets it be drawn, with a busy pointer, while
    // the context runs the font program sent; then waits for its outcome.
    void showWhileLoading(DPSFontDownloadState* download);
    // The sample's size as the size field holds it, at least 1.
    int fieldSize() const;
    // The drawing area as high as the row needs at the size: the dialog
    // grows as far as the screen lets it, the area scrolls beyond that.
    void fitSampleArea(int size);
    void sampleWindowResized();
    static void redisplayCallback(Widget, XtPointer clientData, XtPointer);
    static void resizedCallback(Widget, XtPointer clientData, XtPointer);
    static void loadWaitOver(XtPointer clientData, XtIntervalId*);
    static void incDecCallback(Widget, XtPointer clientData, XtPointer callData);
    static void sizeTypedCallback(Widget, XtPointer clientData, XtPointer);
    static void printCallback(Widget, XtPointer clientData, XtPointer);
    static void sampleWindowResizedHandler(Widget, XtPointer clientData, XEvent* event, Boolean*);

    QenApp* _app;
    int _reply;
    Widget _sizeLabel;
    Widget _sizeField;
    Widget _scrollBar;
    Widget _sampleWindow;  // the scrolled window the drawing area lies in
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
    // Preview copies whose font did not load, by where they lie, their size
    // and their time: their font is not sent, nor asked for, again.
    std::set<std::string> _failedCopies;
    std::string _copyKey;
    bool _loading;
    bool _exposedWhileLoading;  // the drawing area asked to be drawn meanwhile
    bool _loadWaitOver;
    bool _areaResized;  // the context is pointed at the area's new size before it draws

    // The component's resources.
    struct Resources {
        char* noDPSExtention;
        char* cantPreviewOblique;
    } _resources;
};

#endif
