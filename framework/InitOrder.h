#ifndef INITORDER_H
#define INITORDER_H

// Objects built during static initialisation that depend on one another are
// built in this order whatever order the linker gives their files: the
// application object, the program's main window, then the dialog managers
// and the undo command. Lower numbers are built first; objects without a
// priority are built after all of these.
#define QEN_INIT_ORDER(priority) __attribute__((init_priority(priority)))

#define QEN_INIT_APPLICATION 1000
#define QEN_INIT_MAIN_WINDOW 1100
#define QEN_INIT_INFO_DIALOG 1200
#define QEN_INIT_ERROR_DIALOG 1201
#define QEN_INIT_BLOCK_ERROR_DIALOG 1202
#define QEN_INIT_QUESTION_DIALOG 1203
#define QEN_INIT_PROMPT_DIALOG 1204
#define QEN_INIT_UNDO_CMD 1205
#define QEN_INIT_WARNING_DIALOG 1206
#define QEN_INIT_SCROLLED_TEXT_DIALOG 1207
#define QEN_INIT_SCROLLED_LIST_DIALOG 1208
#define QEN_INIT_IMAGE_DIALOG 1209

// The globals are plain pointers, which the priority cannot be put on; a
// StaticInit object with a priority runs the code that sets one:
//   Thing* theThing;
//   static StaticInit makeThing QEN_INIT_ORDER(N)([] { theThing = new Thing; });
// It has no destructor, so nothing it built is torn down during exit.
struct StaticInit {
    explicit StaticInit(void (*build)()) { build(); }
};

#endif
