/*
 * A band's page is the QObject parent set by the constructor, which page() casts back; a data band
 * is any of the four data kinds.
 */
#include "platform/report/Band.h"

#include "platform/report/Parts.h"
#include "platform/report/ReportPage.h"
#include "platform/report/View.h"

namespace report {

Band::Band(BandKind kind, ReportPage* page) : QObject(page), m_kind(kind) {}

ReportPage* Band::page() const { return static_cast<ReportPage*>(parent()); }

bool Band::isDataBand() const {
  return m_kind == BandKind::Data || m_kind == BandKind::MasterData ||
         m_kind == BandKind::DetailData || m_kind == BandKind::SubDetailData;
}

QList<View*> Band::views() const { return partsOf<View>(*this); }

}  // namespace report
