// How the FontSelectionBox drives its font sampler and its font creator.
// Neither widget is built yet: with no entries here the box's Font
// Sampler... and Multiple Master... buttons say that they are not
// available, and an application may still supply its own through the
// createSamplerCallback and createCreatorCallback.
#include "FontSelectionBoxP.h"

extern "C" const FSBPanelProcs _FSBPanels = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
