#pragma once
// A window's widget or action found by the object name its form gives it.
// The forms keep their generated classes to themselves; the suites reach
// their widgets the way accessibility tools and style sheets do.

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace kestro::test {

// The descendant of `window` named `name`. A missing one, or one of another
// type, fails the test that asked for it.
template <class T>
T* Named(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error("no " + std::string(T::staticMetaObject.className()) + " named " +
                                 name + " in " + window.metaObject()->className());
    return found;
}

}  // namespace kestro::test
