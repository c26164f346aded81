// Drawing parts that rectfit-cli must refuse, one a build by RECTFIT_OFFER: an entry that offers
// nothing (null), one of another interface (interface), one built with another layout of the
// engine's memory (layout), and one that offers no part (part).

#include <cstring>

#include "cli/drawing/drawingpart.h"

namespace {

rectfit::DrawingPartOffer Offered() {
  rectfit::DrawingPartOffer offer{rectfit::DrawingPartInterface, rectfit::ThisBuildsLayout(),
                                  nullptr};
  // Each refused part but the last would be whole but for its fault.
  if (std::strcmp(RECTFIT_OFFER, "interface") == 0) offer.Interface -= 1;
  // As if its engine memory held one double more at its end.
  if (std::strcmp(RECTFIT_OFFER, "layout") == 0) offer.Layout.Figures[0] += sizeof(double);
  return offer;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const rectfit::DrawingPartOffer*
rectfit_cli_drawing_offer() {
  static const rectfit::DrawingPartOffer offer = Offered();
  return std::strcmp(RECTFIT_OFFER, "null") == 0 ? nullptr : &offer;
}
