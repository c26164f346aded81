#pragma once

namespace rectfit {

/// The three results of a Calculate run, in the order the fields are written.
struct Results {
  double Type1 = 0;  // Edit6
  double Type2 = 0;  // Edit7, as shown
  int Moves = 0;     // Edit8
};

}  // namespace rectfit
