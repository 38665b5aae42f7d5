/*
 * Keeps a name and a widget that must exist before manage or unmanage is called, and destroys that
 * widget along with the component.
 */
#include "BasicComponent.h"

#include "FrameworkAssert.h"

BasicComponent::BasicComponent(const char* name) : _w(nullptr)
{
    // Checked before the assignment because a std::string cannot be assigned from a null pointer.
    QEN_ASSERT(name != NULL);
    _name = name;
}

BasicComponent::~BasicComponent()
{
    if (_w)
        XtDestroyWidget(_w);
}

void BasicComponent::setName(const char* name)
{
    QEN_ASSERT(name != NULL);
    _name = name;
}

void BasicComponent::manage()
{
    QEN_ASSERT(_w != NULL);
    XtManageChild(_w);
}

void BasicComponent::unmanage()
{
    QEN_ASSERT(_w != NULL);
    XtUnmanageChild(_w);
}
