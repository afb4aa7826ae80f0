/*
 * Builds the list of server parts once, on first use, and joins their schema parts in that list's
 * order.
 */
#include "server/Modules.h"

namespace svr {

const QList<ServerPart>& ServerParts() {
  static const QList<ServerPart> parts = {
      CorePart(),
      ReferencePart(),
      InspectionPart(),
      CGMPart(),
      CHMPart(),
  };
  return parts;
}

Schema ServerSchema() {
  Schema s;
  for (const ServerPart& p : ServerParts()) s << p.schema;
  return s;
}

}  // namespace svr
