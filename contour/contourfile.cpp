/*
 * Reading and writing a contour both raise a fault at once, without using any of their arguments.
 */
#include "contour/contourfile.h"

#include "app/state/fault.h"

namespace rectfit {

void ReadContourFile(State&, const std::string&, int&, const ContourReadOptions&) {
  RaiseFault("Contour files are not supported yet");
}

void WriteContourFile(const State&, const std::string&) {
  RaiseFault("Contour files are not supported yet");
}

}  // namespace rectfit
