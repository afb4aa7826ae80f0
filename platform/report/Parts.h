#pragma once
// Private to the report layer: the parts of a definition object (a report's pages, a page's
// bands, a band's views) are its children of that class, in the order they were made. The
// classes carry no meta-object, so the test is a dynamic_cast.
#include <QList>
#include <QObject>

namespace report {

template <class T>
QList<T*> partsOf(const QObject& owner) {
  QList<T*> out;
  for (QObject* o : owner.children())
    if (auto* p = dynamic_cast<T*>(o)) out << p;
  return out;
}

}  // namespace report
