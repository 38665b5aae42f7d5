/*
 * Lets the test see what static initialisation built, and when.
 */
#ifndef STATICORDER_H
#define STATICORDER_H

class Application;
class MainWindow;

extern Application* staticApplication;
extern MainWindow* staticWindow;
extern bool singletonsBeforeWindow;

#endif
