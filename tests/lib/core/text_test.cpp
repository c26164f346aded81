/*
 * Checks the text side of the program: faults turned into messages, doubles written as decimal
 * text, and decimal text read back into doubles. Several tests run a table of named cases, with
 * input and expected result side by side and the name printed when a case fails. Reading is tested
 * through ConvertDecimal for whole texts and through DecimalScanner fed a character at a time, and
 * the two must agree to the bit. Doubles are compared exactly, with no tolerance.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <stdexcept>

#include "core/decimal.h"
#include "core/fault.h"
#include "core/realformat.h"
#include "madelocale.h"
#include "tempfolder.h"

namespace rectfit {
namespace {

// Only the last character decides: a text that already ends in a full stop gets no second one, "?"
// is neither letter nor digit, and an empty text has no last character and stays empty.
TEST(DisplayText, AddsFullStopAfterLetterOrDigitOnly) {
  EXPECT_EQ(DisplayText("File not found"), "File not found.");
  EXPECT_EQ(DisplayText("I/O error 28"), "I/O error 28.");
  EXPECT_EQ(DisplayText("Too many moves (more than 10000)."), "Too many moves (more than 10000).");
  EXPECT_EQ(DisplayText("'x' is not a valid floating point value"),
            "'x' is not a valid floating point value.");
  EXPECT_EQ(DisplayText("Error?"), "Error?");
  EXPECT_EQ(DisplayText(""), "");
}

// The standard leaves the wording of std::bad_alloc to the implementation, so a fixed text stands
// in for it; the other standard exception passes its own text through.
TEST(ErrorMessage, TheFaultsOwnOrOutOfMemory) {
  EXPECT_EQ(ErrorMessage(Fault("File not found")), "File not found");
  EXPECT_EQ(ErrorMessage(std::bad_alloc()), "Out of memory");
  EXPECT_EQ(ErrorMessage(std::length_error("vector::reserve")), "vector::reserve");
}

struct FormatCase {
  const char* name;
  double value;
  const char* comma;
};

TEST(FormatGeneral, MatchesTheGeneralRealFormat) {
  // Fifteen significant digits are kept, so 2/3 ends in a rounded 7. Fixed notation reaches from
  // 0.00001 up to fifteen integer digits; 0.000001 and 1234567890123456 fall outside it and take
  // an exponent, written without a plus sign or padding zeros.
  const FormatCase cases[] = {
      {"default type I", 0.0966033375332495, "0,0966033375332495"},
      {"zero", 0.0, "0"},
      {"negative zero", -0.0, "0"},
      {"integer", 8.0, "8"},
      {"tenth", 0.1, "0,1"},
      {"fifteen digits round", 2.0 / 3.0, "0,666666666666667"},
      {"one third", 1.0 / 3.0, "0,333333333333333"},
      {"negative", -1.375, "-1,375"},
      {"smallest fixed", 0.00001, "0,00001"},
      {"below fixed", 0.000001, "1E-6"},
      {"scientific with fraction", 1.5e-7, "1,5E-7"},
      {"fifteen integer digits", 123456789012345.0, "123456789012345"},
      {"sixteen integer digits", 1234567890123456.0, "1,23456789012346E15"},
      {"large", 1e20, "1E20"},
      {"rounding carries", 9.9999999999999999e14, "1E15"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatGeneral(c.value, ","), c.comma) << c.name;
  EXPECT_EQ(FormatGeneral(0.25, "."), "0.25");
}

struct SignificantCase {
  const char* name;
  double value;
  int digits;
  const char* comma;
};

TEST(FormatSignificant, WritesTheRoundedFigureInTheGeneralFormat) {
  // Rounding comes before formatting and can change the form: 999960000000000 to 4 digits becomes
  // 1E15, one digit too long for fixed notation. The largest double would round to 1.798e308,
  // which no double holds, so it stays as it is. Near 2.5e-310 doubles lie about 4.9e-324 apart,
  // too coarse for fifteen digits, so the nearest one prints a trailing 2.
  const SignificantCase cases[] = {
      {"four digits of an error", 0.0966033375332495, 4, "0,0966"},
      {"rounding carries into a new digit", 9.99951, 4, "10"},
      {"a negative coordinate", -310.123456789, 6, "-310,123"},
      {"rounding up to the smallest fixed", 0.0000099996, 4, "0,00001"},
      {"rounding up past fifteen integer digits", 999960000000000.0, 4, "1E15"},
      {"a tie goes to the even digit", 123456.5, 6, "123456"},
      {"rounding beyond the largest double keeps the value", 1.7976931348623157e308, 4,
       "1,79769313486232E308"},
      {"a subnormal rounds to the double nearest", 2.5000000000000171e-310, 4,
       "2,50000000000002E-310"},
      {"fifteen digits", 1.0000000000000002, 15, "1"},
      {"zero", -0.0, 4, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSignificant(c.value, c.digits, ","), c.comma) << c.name;
    EXPECT_EQ(FormatSignificant(c.value, c.digits, ","),
              FormatGeneral(RoundedReal(c.value, c.digits), ","))
        << c.name;
  }
}

TEST(FormatGeneral, OwesNothingToTheLocaleOfTheCLibrary) {
  // The windows run under Qt's application, which hands the user's locale to the C library;
  // Pashto's decimal separator takes two bytes.
  const testing::TempFolder folder;
  const testing::NumericLocale pashto(folder.Path(), "ps_AF");
  // Without the locale in force the checks below would say nothing about it, so the test reports a
  // skip rather than a pass.
  if (!pashto.Loaded()) GTEST_SKIP() << "no ps_AF locale to make (Debian's locales, localedef)";
  EXPECT_EQ(FormatGeneral(0.0966033375332495, ","), "0,0966033375332495");
  EXPECT_EQ(FormatGeneral(1.5e-7, "."), "1.5E-7");
}

struct DecimalCase {
  const char* name;
  const char* text;
  bool valid;
  double value;
};

TEST(DecimalScanner, AcceptsTheSyntaxAndConvertsExactly) {
  const DecimalCase cases[] = {
      {"integer", "42", true, 42},
      {"fraction", "0.25", true, 0.25},
      {"signed", "-1.5", true, -1.5},
      {"plus sign", "+3", true, 3},
      {"exponent", "1e3", true, 1000},
      {"exponent sign", "2.5E-2", true, 0.025},
      {"leading point", ".5", true, 0.5},
      {"trailing point", "5.", true, 5},
      {"correctly rounded", "0.1", true, 0.1},
      {"underflows to zero", "1e-400", true, 0.0},
      {"subnormal", "4.9406564584124654e-324", true, 4.9406564584124654e-324},
      {"huge exponent of zero", "0e99999", true, 0.0},
      {"empty", "", false, 0},
      {"lone sign", "-", false, 0},
      {"lone point", ".", false, 0},
      {"comma", "1,5", false, 0},
      {"letters", "abc", false, 0},
      {"inf", "inf", false, 0},
      {"nan", "nan", false, 0},
      {"hex", "0x10", false, 0},
      {"glued pair", "1.0000-10.0000", false, 0},
      {"exponent without digits", "1e", false, 0},
      {"exponent sign only", "1e+", false, 0},
      {"two points", "1.2.3", false, 0},
      {"blank inside", "1 2", false, 0},
  };
  for (const auto& c : cases) {
    // No case expects -7, so a call that returned true without storing a value would fail.
    double value = -7;
    ASSERT_EQ(ConvertDecimal(c.text, value), c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.name;
    }
  }
  // -0.0 == 0.0 holds, so only the sign bit shows that the minus was kept.
  double negativeZero = 1;
  ASSERT_TRUE(ConvertDecimal("-0.0", negativeZero));
  EXPECT_TRUE(std::signbit(negativeZero));
}

/// The scanner's own value of `text`, fed a character at a time (NaN for a text it refuses).
double Scanned(const std::string& text) {
  DecimalScanner scanner;
  for (const char c : text)
    scanner.Feed(c);
  return scanner.Valid() ? scanner.Value() : std::numeric_limits<double>::quiet_NaN();
}

TEST(DecimalScanner, AWholeTextConvertsAsTheScannerFedByteByByte) {
  // Texts of every length of significand and exponents across the range (within it), both
  // signs, the forms of the syntax (leading and trailing points, signed exponents, a plus
  // sign): a whole text may take another way to its value, never another value.
  std::mt19937_64 random(39);
  std::uniform_int_distribution<int> digits(1, 25), exponent(-340, 280), form(0, 5);
  int compared = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string mantissa;
    for (int d = digits(random); d > 0; --d)
      mantissa += static_cast<char>('0' + random() % 10);
    // The point may land before the first digit or after the last; there is at least one digit, so
    // it never stands alone.
    const std::size_t point = random() % (mantissa.size() + 1);
    std::string text =
        (random() % 2 == 0 ? "-" : "") + mantissa.substr(0, point) + "." + mantissa.substr(point);
    switch (form(random)) {
      case 0:
        text += "e" + std::to_string(exponent(random));
        break;
      case 1:
        text += "E+" + std::to_string(std::abs(exponent(random)) % 281);
        break;
      case 2:
        text = "+" + text;
        break;
      default:
        break;
    }
    const double expected = Scanned(text);
    double value = 0;
    ASSERT_EQ(ConvertDecimal(text, value), !std::isnan(expected)) << text;
    if (!std::isnan(expected)) {
      // Comparing bits tells -0.0 from 0.0, which == would not.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
          << text;
      ++compared;
    }
  }
  // One text in twelve on average is refused, some 1667 of 20000; the bound leaves room because
  // the standard does not fix how a distribution draws its numbers.
  EXPECT_GT(compared, 17000);  // "+-" before a negative one is refused by both
}

TEST(DecimalScanner, OverflowBeyondTheDoubleRange) {
  for (const char* text : {"1e400", "1e99999", "-1.8e308"}) {
    double value = 0;
    try {
      ConvertDecimal(text, value);
      ADD_FAILURE() << text << " converted";
    } catch (const Fault& fault) {
      EXPECT_STREQ(fault.what(), "Floating point overflow") << text;
    }
  }
  double max = 0;
  ASSERT_TRUE(ConvertDecimal("1.7976931348623157e308", max));
  EXPECT_EQ(max, std::numeric_limits<double>::max());
}

TEST(DecimalScanner, NumbersOfAnyLengthConvertWhole) {
  // 1000 digits: 1 followed by 999 zeros is 1e999, beyond the range.
  double value = 0;
  EXPECT_THROW(ConvertDecimal("1" + std::string(999, '0'), value), Fault);
  // A long fraction that only a dropped digit decides: 0.5 + 2^-54 + tiny rounds up.
  ASSERT_TRUE(ConvertDecimal("1." + std::string(2000, '0') + "1", value));
  EXPECT_EQ(value, 1.0);
  // This is exactly 1 + 2^-53, midway between 1 and the next double, 1 + 2^-52.
  const std::string halfUlp = "1.00000000000000011102230246251565404236316680908203125";
  ASSERT_TRUE(ConvertDecimal(halfUlp, value));
  EXPECT_EQ(value, 1.0);  // a tie goes to even
  ASSERT_TRUE(ConvertDecimal(halfUlp + std::string(3000, '0') + "1", value));
  EXPECT_EQ(value, std::nextafter(1.0, 2.0));  // the dropped digit breaks the tie
  ASSERT_TRUE(ConvertDecimal(std::string(5000, '0') + "3.5", value));
  EXPECT_EQ(value, 3.5);
  // The 7 stands at decimal place 5001, so the value is 7 × 10^(5003 - 5001) = 700: neither the
  // zeros nor the exponent can be judged alone.
  ASSERT_TRUE(ConvertDecimal("0." + std::string(5000, '0') + "7e5003", value));
  EXPECT_EQ(value, 700.0);
}

}  // namespace
}  // namespace rectfit
