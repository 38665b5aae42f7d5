#ifndef BASICCOMPONENT_H
#define BASICCOMPONENT_H

#include <Xm/Xm.h>
#include <string>

// A name and the one widget named after it.
class BasicComponent {
  public:
    virtual ~BasicComponent();
    virtual void manage();
    virtual void unmanage();

    Widget widget() const { return _w; }
    const char* name() const { return _name.c_str(); }

  protected:
    explicit BasicComponent(const char* name);
    void setName(const char* name);

    std::string _name;
    Widget _w;
};

#endif
