// A viewer with the built plug-in loaded and initialised and one document
// open, for tests that call the plug-in's modules directly.
#ifndef NETLACE_TESTS_PLUGINFIXTURE_H
#define NETLACE_TESTS_PLUGINFIXTURE_H

#include <functional>
#include <string>
#include <vector>

// gtest before the X headers, whose None would break it.
#include <gtest/gtest.h>

#include <Xm/Xm.h>

#include "Harness.h"
#include "ViewerHost.h"

// The toolkit every test of the program shares (TestToolkit.cc).
XtAppContext TestApp();
Widget TestTop();

// Runs act once the widget found at path below root is managed, looking
// every 10 ms from a timer (so also inside a modal loop); gives up after
// tries looks.
inline void WhenShown(Widget root, const std::string &path, std::function<void(Widget)> act,
                      int tries = 500) {
  harness::after(TestApp(), 10, [=] {
    Widget w = harness::findWidget(root, path.c_str());
    if (w != nullptr && XtIsManaged(w))
      act(w);
    else if (tries > 0)
      WhenShown(root, path, act, tries - 1);
  });
}

class PluginFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = host.docs.newDocument(2);
    ASSERT_TRUE(host.start({NETLACE_SO}));
  }

  folioma::Document &document() { return *host.docs.byView(doc); }
  VobObj catalog() { return host.docs.catalog(doc); }
  VobDoc vob() { return document().vob; }

  // Log lines from mark on that start with one of the prefixes.
  std::vector<std::string> logFrom(size_t mark, std::vector<std::string> prefixes) {
    std::vector<std::string> lines;
    for (size_t i = mark; i < host.log.size(); i++)
      for (const std::string &prefix : prefixes)
        if (host.log[i].compare(0, prefix.size(), prefix) == 0) {
          lines.push_back(host.log[i]);
          break;
        }
    return lines;
  }

  // What the plug-in wrote into documents since mark.
  std::vector<std::string> writesFrom(size_t mark) { return logFrom(mark, {"put ", "remove "}); }

  folioma::ViewerHost host;
  FVDoc doc = 0;
};

#endif
