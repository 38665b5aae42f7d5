// How the FontSelectionBox drives its font sampler and its font creator.
// An application may still supply its own through the box's
// createSamplerCallback and createCreatorCallback.
#include "FontCreatorP.h"

Widget FSBCreateSamplerPanel(Widget shell, Widget box);
void FSBPrepareToRefreshSamplerPanel(Widget shell);
void FSBRefreshSamplerPanel(Widget shell);
Widget FSBCreateCreatorPanel(Widget shell, Widget box);

extern "C" const FSBPanelProcs _FSBPanels = {
    FSBCreateSamplerPanel,       FSBPrepareToRefreshSamplerPanel, FSBRefreshSamplerPanel, FSBCreateCreatorPanel,
    _FSBPrepareToRefreshCreator, _FSBRefreshCreator,              _FSBSetCreatorFamily};
