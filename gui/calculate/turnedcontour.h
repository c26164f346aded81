#pragma once

#include <functional>

#include "core/forminputs.h"
#include "core/point.h"

namespace rectfit {

/// The contour of the form's inputs as it stands (the ellipse sampled, the file read without a
/// shift), each point turned by -`degrees` about the origin into the frame a run at that angle
/// takes; the sampled ellipse stays closed. `onOpened` is called once the file is open.
Ring TurnedContour(const FormInputs& form, double degrees, const std::function<void()>& onOpened);

}  // namespace rectfit
