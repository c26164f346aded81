#include "contour/geojsonreader.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "contour/formattext.h"
#include "core/fault.h"

namespace rectfit::formats {

namespace {

constexpr std::string_view GeoJsonLayout =
    "expected GeoJSON: a Polygon or MultiPolygon, a Feature with one, or a FeatureCollection (by "
    "default its first Polygon or MultiPolygon)";

using Json = nlohmann::json;

/// How many arrays deep a geometry's positions lie in its coordinates: a Polygon's in an array
/// of rings of positions, a MultiPolygon's in an array of those; 0 for a geometry of no area.
constexpr int PolygonDepth = 3;
constexpr int MultiPolygonDepth = 4;
int PositionDepthOf(const std::string& type) {
  if (type == "Polygon") return PolygonDepth;
  if (type == "MultiPolygon") return MultiPolygonDepth;
  return 0;
}

/// Where the parse stands in the text: the iterators the parser reads through note the byte
/// they reached, so that a fault found while the text streams by can name its line.
class Place {
 public:
  Place(std::string_view text, const char* seen) : Text(text), Seen(seen) {}

  std::string_view Text;
  const char* Seen;

  std::size_t Offset() const { return static_cast<std::size_t>(Seen - Text.data()); }
  /// The line of byte `offset`, counted from 1. The lines are counted on from the offset asked
  /// last, so that asking for each object's line as the parse goes costs one count of the text.
  int LineOf(std::size_t offset) const {
    offset = std::min(offset, Text.size());
    if (offset < counted_) {
      counted_ = 0;
      line_ = 1;
    }
    line_ += static_cast<int>(std::count(Text.begin() + static_cast<std::ptrdiff_t>(counted_),
                                         Text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    counted_ = offset;
    return line_;
  }
  int Line() const { return LineOf(Offset()); }

 private:
  mutable std::size_t counted_ = 0;
  mutable int line_ = 1;
};

class PlacedIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  PlacedIterator() = default;
  PlacedIterator(const char* at, Place* place) : at_(at), place_(place) {}
  reference operator*() const { return *at_; }
  PlacedIterator& operator++() {
    ++at_;
    place_->Seen = at_;
    return *this;
  }
  PlacedIterator operator++(int) {
    PlacedIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const PlacedIterator& a, const PlacedIterator& b) {
    return a.at_ == b.at_;
  }

 private:
  const char* at_ = nullptr;
  Place* place_ = nullptr;
};

[[noreturn]] void Fail(const std::string& path, const std::string& what, int line) {
  RaiseLayoutFault(path + ": " + what, GeoJsonLayout, line);
}

/// nlohmann's message without its exception tag and position (the line goes with the fault),
/// and with the text it last read cut short: that may be all the white space and brackets since
/// the last value, megabytes of them.
std::string ParseErrorText(const std::string& what) {
  std::string text = what.substr(what.find("] ") == std::string::npos ? 0 : what.find("] ") + 2);
  if (text.starts_with("parse error at line")) text = text.substr(text.find(": ") + 2);
  constexpr std::string_view LastRead = "last read: '";
  const std::size_t from = text.find(LastRead);
  const std::size_t to = text.rfind('\'');
  if (from != std::string::npos && to > from + LastRead.size()) {
    // Its end is where the parse stopped: that is what is shown.
    constexpr std::size_t ShownEnd = 40;
    std::size_t start = from + LastRead.size();
    const bool cut = to - start > ShownEnd;
    if (cut) start = to - ShownEnd;
    while (cut && start < to && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      ++start;
    const std::string shown =
        (cut ? "..." : "") + Cut(std::string_view(text).substr(start, to - start));
    text.replace(from + LastRead.size(), to - from - LastRead.size(), shown);
  }
  return text;
}

std::string Indexed(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

/// A Polygon's or MultiPolygon's coordinates, read as they stream by into a shape: arrays nest
/// exactly as deep as the geometry's positions, and an array inside a position is refused at
/// once, however deep the nesting would go on.
class CoordinateReader {
 public:
  CoordinateReader(int positionDepth, std::string path, std::string type, const Place* place)
      : positionDepth_(positionDepth),
        counts_(static_cast<std::size_t>(positionDepth) + 1),
        path_(std::move(path)),
        type_(std::move(type)),
        place_(place) {}

  bool Done() const { return depth_ == 0 && started_; }

  void StartArray() {
    if (skipped_ > 0) {
      ++skipped_;
      return;
    }
    if (depth_ == positionDepth_)
      Fail(ElementPath(),
           "a number expected, found an array: a " + type_ + "'s coordinates nest " +
               std::to_string(positionDepth_) + " arrays deep",
           place_->Line());
    if (depth_ > 0) ++counts_[Level()];
    started_ = true;
    ++depth_;
    counts_[Level()] = 0;
    if (depth_ == positionDepth_ - 2) builder_.BeginPart();
    if (depth_ == positionDepth_ - 1) builder_.BeginRing();
    if (depth_ == positionDepth_) {
      numbers_ = 0;
      foreign_ = false;
      positionStart_ = place_->Offset() - 1;
    }
  }

  void EndArray() {
    if (skipped_ > 0) {
      --skipped_;
      return;
    }
    const std::size_t count = counts_[Level()];
    if (depth_ == positionDepth_) {
      if (foreign_ || numbers_ < 2)
        Fail(ArrayPath(),
             "a position [x, y] of numbers expected, found " +
                 Cut(place_->Text.substr(positionStart_, place_->Offset() - positionStart_)),
             place_->LineOf(positionStart_));
      if (!builder_.Take(position_)) RaiseTooManyPoints(place_->Line());
    } else if (count == 0) {
      Fail(ArrayPath(), ExpectedArray() + " expected, found an empty array", place_->Line());
    }
    if (depth_ == positionDepth_ - 1) builder_.EndRing();
    if (depth_ == positionDepth_ - 2) builder_.EndPart();
    --depth_;
  }

  void StartObject() {
    if (skipped_ > 0 || depth_ == positionDepth_) {
      Foreign();
      ++skipped_;
      return;
    }
    Fail(ElementPath(), ExpectedElement() + " expected, found an object", place_->Line());
  }
  void EndObject() { --skipped_; }

  void Number(double value) {
    if (skipped_ > 0) return;
    if (depth_ < positionDepth_)
      Fail(ElementPath(), ExpectedElement() + " expected, found a number", place_->Line());
    if (numbers_ == 0) position_.X = value;
    if (numbers_ == 1) position_.Y = value;
    ++numbers_;
    ++counts_[Level()];
  }

  /// A string, true, false or null (`found`).
  void Other(const std::string& found) {
    if (skipped_ > 0) return;
    if (depth_ < positionDepth_)
      Fail(ElementPath(), ExpectedElement() + " expected, found " + found, place_->Line());
    Foreign();
  }

  Shape Finish() { return builder_.Finish(); }

 private:
  std::size_t Level() const { return static_cast<std::size_t>(depth_); }
  void Foreign() {
    if (skipped_ == 0) ++counts_[Level()];
    foreign_ = true;
  }
  /// The path of the array being read.
  std::string ArrayPath() const {
    std::string path = path_;
    for (std::size_t level = 1; level < Level(); ++level)
      path = Indexed(path, counts_[level] - 1);
    return path;
  }
  /// The path of the next element of the array being read.
  std::string ElementPath() const { return Indexed(ArrayPath(), counts_[Level()]); }
  /// What the array being read is to be.
  std::string ExpectedArray() const {
    switch (positionDepth_ - depth_) {
      case 0:
        return "a position [x, y] of numbers";
      case 1:
        return "a ring, an array of positions";
      case 2:
        return "an array of rings";
      default:
        return "an array of polygons";
    }
  }
  /// What the elements of the array being read are to be.
  std::string ExpectedElement() const {
    switch (positionDepth_ - depth_) {
      case 0:
        return "a number";
      case 1:
        return "a position [x, y] of numbers";
      case 2:
        return "a ring, an array of positions";
      default:
        return "a polygon, an array of rings";
    }
  }

  int positionDepth_;
  std::vector<std::size_t> counts_;  // the elements so far of the array open at each level
  std::string path_, type_;
  const Place* place_;
  ShapeBuilder builder_;
  int depth_ = 0;
  bool started_ = false;
  int skipped_ = 0;  // the depth inside an object found in a position
  std::size_t numbers_ = 0;
  bool foreign_ = false;
  std::size_t positionStart_ = 0;
  Point position_;
};

/// The events of a parse of a Polygon's or MultiPolygon's coordinates alone.
class CoordinatesOnly : public nlohmann::json_sax<Json> {
 public:
  explicit CoordinatesOnly(CoordinateReader& reader) : reader_(reader) {}
  bool null() override { return Other("null"); }
  bool boolean(bool) override { return Other("a boolean"); }
  bool number_integer(number_integer_t value) override {
    reader_.Number(static_cast<double>(value));
    return true;
  }
  bool number_unsigned(number_unsigned_t value) override {
    reader_.Number(static_cast<double>(value));
    return true;
  }
  bool number_float(number_float_t value, const string_t&) override {
    reader_.Number(value);
    return true;
  }
  bool string(string_t&) override { return Other("a string"); }
  bool binary(binary_t&) override { return Other("binary data"); }
  bool start_object(std::size_t) override {
    reader_.StartObject();
    return true;
  }
  bool key(string_t&) override { return true; }
  bool end_object() override {
    reader_.EndObject();
    return true;
  }
  bool start_array(std::size_t) override {
    reader_.StartArray();
    return true;
  }
  bool end_array() override {
    reader_.EndArray();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    RaiseFault("the coordinates read again do not parse");
  }

 private:
  bool Other(const std::string& found) {
    reader_.Other(found);
    return true;
  }
  CoordinateReader& reader_;
};

/// Which members an object's place gives a meaning: the document's own object may be any of
/// the three.
enum class Role { Document, Feature, Geometry };

/// How an object's "coordinates" member stood.
enum class Coordinates { None, Read, Kept, NotArray };

/// An object of the document as far as it has been read, then as read.
struct ObjectRead {
  Role Of = Role::Document;
  std::string Path;
  int Line = 0;
  std::size_t Index = 0;  // of a feature in its collection
  bool Wanted = true;     // whether its shape is to be built
  std::string Key;        // the member whose value comes next

  std::optional<std::string> Type;
  bool TypeNotText = false;

  Coordinates CoordinatesRead = Coordinates::None;
  Shape CoordinatesShape;
  std::size_t KeptFrom = 0, KeptTo = 0;  // the coordinates' text, read once the type is known
  std::string CoordinatesFound;

  bool HasGeometry = false;
  bool GeometryNull = false;
  std::string GeometryFound;  // a geometry that is no object
  std::unique_ptr<ObjectRead> Geometry;
  std::optional<Shape> GeometryShape;  // the geometry's shape, when it is wanted and has area

  std::optional<std::string> Id, Properties, Crs;

  bool HasFeatures = false;
  std::string FeaturesFound;  // features that are no array
  std::size_t FeatureCount = 0;
  int FeaturesLine = 0;

  bool Has(Role role) const { return Of == Role::Document || Of == role; }
};

/// What the features of a collection go to, in order.
class FeatureSink {
 public:
  virtual ~FeatureSink() = default;
  /// Whether feature `index`'s shape is to be built.
  virtual bool Wants(std::size_t index) const = 0;
  /// Feature `index` is `found`, no object.
  virtual void NotAnObject(std::size_t index, const std::string& path, const std::string& found,
                           int line) = 0;
  virtual void Take(ObjectRead feature) = 0;
};

/// A value the document's reading passes over: skipped, or kept as its text.
struct Nested {
  int Depth = 1;
  std::size_t From = 0;
  bool Kept = false;
};

struct FeatureList {
  std::string Path;
  std::size_t Count = 0;
};

using Frame = std::variant<ObjectRead, FeatureList, Nested, CoordinateReader>;

/// The events of the document's parse: the objects that hold a shape or a feature's texts are
/// followed member by member, everything else passed over by its depth alone.
class DocumentReader : public nlohmann::json_sax<Json> {
 public:
  DocumentReader(Place& place, FeatureSink& sink) : place_(place), sink_(sink) {}

  /// The document's object, once read.
  ObjectRead& Document() { return *document_; }

  bool null() override { return Value("null", Scalar::Null); }
  bool boolean(bool) override { return Value("a boolean", Scalar::Other); }
  bool number_integer(number_integer_t value) override {
    return Number(static_cast<double>(value), std::to_string(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return Number(static_cast<double>(value), std::to_string(value));
  }
  bool number_float(number_float_t value, const string_t& text) override {
    return Number(value, text);
  }
  bool string(string_t& text) override {
    text_ = &text;
    return Value("a string", Scalar::Text);
  }
  bool binary(binary_t&) override { return Value("binary data", Scalar::Other); }

  bool start_object(std::size_t) override {
    if (frames_.empty()) {
      ObjectRead document;
      document.Path = "$";
      document.Line = place_.Line();
      frames_.emplace_back(std::move(document));
      return true;
    }
    Frame& top = frames_.back();
    if (auto* nested = std::get_if<Nested>(&top)) {
      ++nested->Depth;
    } else if (auto* reader = std::get_if<CoordinateReader>(&top)) {
      reader->StartObject();
    } else if (auto* list = std::get_if<FeatureList>(&top)) {
      ObjectRead feature;
      feature.Of = Role::Feature;
      feature.Index = list->Count++;
      feature.Path = Indexed(list->Path, feature.Index);
      feature.Line = place_.Line();
      feature.Wanted = sink_.Wants(feature.Index);
      frames_.emplace_back(std::move(feature));
    } else {
      ObjectRead& object = std::get<ObjectRead>(top);
      const std::string& key = object.Key;
      if (key == "geometry" && object.Has(Role::Feature)) {
        object.HasGeometry = true;
        ObjectRead geometry;
        geometry.Of = Role::Geometry;
        geometry.Path = object.Path + ".geometry";
        geometry.Line = place_.Line();
        geometry.Wanted = object.Wanted;
        frames_.emplace_back(std::move(geometry));
      } else if ((key == "properties" && object.Has(Role::Feature)) ||
                 (key == "crs" && object.Of == Role::Document)) {
        frames_.emplace_back(Nested{1, place_.Offset() - 1, true});
      } else {
        Member(object, "object");
        frames_.emplace_back(Nested{});
      }
    }
    return true;
  }

  bool key(string_t& name) override {
    if (auto* object = std::get_if<ObjectRead>(&frames_.back())) object->Key = name;
    return true;
  }

  bool end_object() override {
    Frame& top = frames_.back();
    if (auto* nested = std::get_if<Nested>(&top)) {
      EndNested(*nested);
    } else if (auto* reader = std::get_if<CoordinateReader>(&top)) {
      reader->EndObject();
    } else {
      ObjectRead object = std::move(std::get<ObjectRead>(top));
      frames_.pop_back();
      EndObject(std::move(object));
    }
    return true;
  }

  bool start_array(std::size_t) override {
    if (frames_.empty()) Fail("$", "an object expected, found array", place_.Line());
    Frame& top = frames_.back();
    if (auto* nested = std::get_if<Nested>(&top)) {
      ++nested->Depth;
    } else if (auto* reader = std::get_if<CoordinateReader>(&top)) {
      reader->StartArray();
    } else if (auto* list = std::get_if<FeatureList>(&top)) {
      const std::size_t index = list->Count++;
      sink_.NotAnObject(index, Indexed(list->Path, index), "array", place_.Line());
      frames_.emplace_back(Nested{});
    } else {
      ObjectRead& object = std::get<ObjectRead>(top);
      if (object.Key == "coordinates" && object.Has(Role::Geometry)) {
        StartCoordinates(object);
      } else if (object.Key == "features" && object.Of == Role::Document) {
        object.HasFeatures = true;
        object.FeaturesLine = place_.Line();
        const std::string path = object.Path + ".features";
        frames_.emplace_back(FeatureList{path});
      } else {
        Member(object, "array");
        frames_.emplace_back(Nested{});
      }
    }
    return true;
  }

  bool end_array() override {
    Frame& top = frames_.back();
    if (auto* nested = std::get_if<Nested>(&top)) {
      EndNested(*nested);
    } else if (auto* reader = std::get_if<CoordinateReader>(&top)) {
      reader->EndArray();
      if (reader->Done()) {
        Shape shape = reader->Finish();
        frames_.pop_back();
        ObjectRead& object = std::get<ObjectRead>(frames_.back());
        object.CoordinatesShape = std::move(shape);
        object.CoordinatesRead = Coordinates::Read;
      }
    } else {
      const std::size_t count = std::get<FeatureList>(top).Count;
      frames_.pop_back();
      std::get<ObjectRead>(frames_.back()).FeatureCount = count;
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // A number beyond the double range, as the contour file's reader tells it.
    if (dynamic_cast<const Json::out_of_range*>(&error) != nullptr)
      RaiseFileFault(std::string(OverflowText), place_.Line());
    RaiseLayoutFault("not JSON: " + ParseErrorText(error.what()), GeoJsonLayout,
                     place_.LineOf(position == 0 ? 0 : position - 1));
  }

 private:
  enum class Scalar { Null, Text, Number, Other };

  bool Number(double value, const std::string& text) {
    number_ = value;
    numberText_ = &text;
    return Value("a number", Scalar::Number);
  }

  /// A value that is no object or array, `found`.
  bool Value(const std::string& found, Scalar kind) {
    if (frames_.empty()) Fail("$", "an object expected, found " + found, place_.Line());
    Frame& top = frames_.back();
    if (std::holds_alternative<Nested>(top)) return true;
    if (auto* reader = std::get_if<CoordinateReader>(&top)) {
      if (kind == Scalar::Number) {
        reader->Number(number_);
      } else {
        reader->Other(found);
      }
      return true;
    }
    if (auto* list = std::get_if<FeatureList>(&top)) {
      const std::size_t index = list->Count++;
      sink_.NotAnObject(index, Indexed(list->Path, index), TypeName(found), place_.Line());
      return true;
    }
    ObjectRead& object = std::get<ObjectRead>(top);
    const std::string& key = object.Key;
    if (key == "type") {
      if (kind == Scalar::Text) {
        object.Type = *text_;
      } else {
        object.TypeNotText = true;
      }
    } else if (key == "id" && object.Has(Role::Feature)) {
      if (kind == Scalar::Text) object.Id = *text_;
      if (kind == Scalar::Number) object.Id = *numberText_;
    } else if (key == "geometry" && object.Has(Role::Feature)) {
      object.HasGeometry = true;
      object.GeometryNull = kind == Scalar::Null;
      if (kind != Scalar::Null) object.GeometryFound = TypeName(found);
    } else {
      Member(object, TypeName(found));
    }
    return true;
  }

  /// nlohmann's name of a value's type, as the messages name one.
  static std::string TypeName(const std::string& found) {
    if (found == "a string") return "string";
    if (found == "a number") return "number";
    if (found == "a boolean") return "boolean";
    return found;
  }

  /// Notes a member of `object` that is an array or an object or a value (`found`) where its
  /// meaning needs another kind of value.
  static void Member(ObjectRead& object, const std::string& found) {
    if (object.Key == "coordinates" && object.Has(Role::Geometry)) {
      object.CoordinatesRead = Coordinates::NotArray;
      object.CoordinatesFound = found;
    } else if (object.Key == "features" && object.Of == Role::Document) {
      object.HasFeatures = true;
      object.FeaturesFound = found;
    } else if (object.Key == "geometry" && object.Has(Role::Feature)) {
      object.HasGeometry = true;
      object.GeometryFound = found;
    } else if (object.Key == "type") {
      object.TypeNotText = true;
    }
  }

  void StartCoordinates(ObjectRead& object) {
    const int depth = object.Type ? PositionDepthOf(*object.Type) : 0;
    if (object.Type && (depth == 0 || !object.Wanted)) {
      frames_.emplace_back(Nested{});
      return;
    }
    if (!object.Type) {
      // The type comes later: the coordinates' text is read again once it is known.
      frames_.emplace_back(Nested{1, place_.Offset() - 1, true});
      return;
    }
    CoordinateReader reader(depth, object.Path + ".coordinates", *object.Type, &place_);
    reader.StartArray();
    frames_.emplace_back(std::move(reader));
  }

  void EndNested(Nested& nested) {
    if (--nested.Depth > 0) return;
    const Nested ended = nested;
    frames_.pop_back();
    if (!ended.Kept) return;
    ObjectRead& object = std::get<ObjectRead>(frames_.back());
    const std::size_t to = place_.Offset();
    if (object.Key == "coordinates") {
      object.CoordinatesRead = Coordinates::Kept;
      object.KeptFrom = ended.From;
      object.KeptTo = to;
    } else if (object.Key == "properties") {
      object.Properties = std::string(place_.Text.substr(ended.From, to - ended.From));
    } else {
      object.Crs = std::string(place_.Text.substr(ended.From, to - ended.From));
    }
  }

  void EndObject(ObjectRead object) {
    if (object.Of == Role::Geometry) {
      ObjectRead& holder = std::get<ObjectRead>(frames_.back());
      if (object.Wanted) holder.GeometryShape = ShapeOf(object, place_);
      holder.Geometry = std::make_unique<ObjectRead>(std::move(object));
    } else if (object.Of == Role::Feature) {
      sink_.Take(std::move(object));
    } else {
      document_ = std::make_unique<ObjectRead>(std::move(object));
    }
  }

 public:
  /// The shape of the geometry `object`, read with `place`'s text; nothing for a geometry of no
  /// area. Raises the faults of a geometry without a type or without coordinates.
  static std::optional<Shape> ShapeOf(ObjectRead& object, const Place& place) {
    if (!object.Type) Fail(object.Path, "an object without a \"type\"", object.Line);
    const int depth = PositionDepthOf(*object.Type);
    if (depth == 0) return std::nullopt;
    const std::string coordinates = object.Path + ".coordinates";
    switch (object.CoordinatesRead) {
      case Coordinates::None:
        Fail(object.Path, "no \"coordinates\" member", object.Line);
      case Coordinates::NotArray:
        Fail(coordinates,
             std::string(depth == PolygonDepth ? "an array of rings" : "an array of polygons") +
                 " expected, found " + object.CoordinatesFound,
             object.Line);
      case Coordinates::Read:
        return std::move(object.CoordinatesShape);
      case Coordinates::Kept:
        break;
    }
    Place again{place.Text, place.Text.data() + object.KeptFrom};
    CoordinateReader reader(depth, coordinates, *object.Type, &again);
    CoordinatesOnly events(reader);
    const char* from = place.Text.data() + object.KeptFrom;
    const char* to = place.Text.data() + object.KeptTo;
    Json::sax_parse(PlacedIterator(from, &again), PlacedIterator(to, &again), &events);
    return reader.Finish();
  }

 private:
  Place& place_;
  FeatureSink& sink_;
  std::vector<Frame> frames_;
  std::unique_ptr<ObjectRead> document_;
  const std::string* text_ = nullptr;
  const std::string* numberText_ = nullptr;
  double number_ = 0;
};

/// The document of `text` read into `sink`; its own object returned.
ObjectRead ReadDocument(std::string_view text, FeatureSink& sink) {
  Place place{text, text.data()};
  DocumentReader reader(place, sink);
  Json::sax_parse(PlacedIterator(text.data(), &place),
                  PlacedIterator(text.data() + text.size(), &place), &reader);
  return std::move(reader.Document());
}

void CheckType(const ObjectRead& object) {
  if (!object.Type || object.TypeNotText)
    Fail(object.Path, "an object without a \"type\"", object.Line);
}

/// The checks of a FeatureCollection's "features" member; `emptyAllowed` for a layer.
void CheckFeatures(const ObjectRead& document, bool emptyAllowed) {
  if (!document.HasFeatures) Fail("$", "no \"features\" member", document.Line);
  if (!document.FeaturesFound.empty())
    Fail("$.features", "an array of features expected, found " + document.FeaturesFound,
         document.Line);
  if (document.FeatureCount == 0 && !emptyAllowed)
    Fail("$.features", "an array of features expected, found an empty array",
         document.FeaturesLine);
}

/// The shape of the feature `feature`, which must have one.
Shape NeededShape(ObjectRead& feature, const Place& place) {
  if (!feature.HasGeometry) Fail(feature.Path, "no \"geometry\" member", feature.Line);
  const std::string path = feature.Path + ".geometry";
  if (feature.GeometryNull) Fail(path, "a feature without a geometry", feature.Line);
  if (!feature.GeometryFound.empty())
    Fail(path, "an object expected, found " + feature.GeometryFound, feature.Line);
  ObjectRead& geometry = *feature.Geometry;
  if (!feature.GeometryShape) feature.GeometryShape = DocumentReader::ShapeOf(geometry, place);
  if (!feature.GeometryShape) Fail(path, "a " + Cut(*geometry.Type) + " geometry", geometry.Line);
  return std::move(*feature.GeometryShape);
}

/// The feature that a layout picks: --feature N, or the first with a Polygon or MultiPolygon.
class ChosenFeature : public FeatureSink {
 public:
  /// `place` holds the text, for a geometry's coordinates read again.
  ChosenFeature(const ContourLayout& layout, const Place& place) : layout_(layout), place_(place) {}

  bool Wants(std::size_t index) const override {
    return layout_.Feature ? index == *layout_.Feature : !shape_;
  }
  void NotAnObject(std::size_t index, const std::string& path, const std::string& found,
                   int line) override {
    if (layout_.Feature && index == *layout_.Feature)
      Fail(path, "an object expected, found " + found, line);
  }
  void Take(ObjectRead feature) override {
    if (!Wants(feature.Index)) return;
    if (!layout_.Feature && !feature.GeometryShape) return;
    if (feature.Type != "Feature") Fail(feature.Path, "a feature expected", feature.Line);
    shape_ = NeededShape(feature, place_);
    index_ = feature.Index;
  }

  /// The shape picked, or nothing.
  std::optional<Shape>& Picked() { return shape_; }
  /// The index of the feature picked.
  std::size_t Index() const { return index_; }

 private:
  const ContourLayout& layout_;
  const Place& place_;
  std::optional<Shape> shape_;
  std::size_t index_ = 0;
};

/// Every feature of a collection.
class AllFeatures : public FeatureSink {
 public:
  bool Wants(std::size_t) const override { return true; }
  void NotAnObject(std::size_t, const std::string& path, const std::string& found,
                   int line) override {
    Fail(path, "an object expected, found " + found, line);
  }
  void Take(ObjectRead feature) override {
    if (feature.Type != "Feature") Fail(feature.Path, "a feature expected", feature.Line);
    Features.push_back(FeatureOf(std::move(feature)));
  }

  /// The feature that `object`, a Feature or a geometry, is.
  static Feature FeatureOf(ObjectRead object) {
    Feature feature;
    feature.Index = object.Index;
    feature.Id = std::move(object.Id);
    feature.Properties = object.Properties.value_or("{}");
    if (!object.GeometryFound.empty())
      Fail(object.Path + ".geometry", "an object expected, found " + object.GeometryFound,
           object.Line);
    if (object.Geometry) {
      feature.Geometry = std::move(object.GeometryShape);
      feature.GeometryType = object.Geometry->Type.value_or("");
    }
    return feature;
  }

  std::vector<Feature> Features;
};

}  // namespace

Shape ParseGeoJsonShape(std::string_view text, const ContourLayout& layout,
                        std::optional<std::size_t>* featureRead) {
  const Place place{text, text.data()};
  ChosenFeature chosen(layout, place);
  ObjectRead document = ReadDocument(text, chosen);
  CheckType(document);
  if (document.Type == "FeatureCollection") {
    CheckFeatures(document, false);
    const std::string count = std::to_string(document.FeatureCount);
    if (layout.Feature && *layout.Feature >= document.FeatureCount)
      Fail("$.features",
           "--feature " + std::to_string(*layout.Feature) + " of " + count + " features",
           document.FeaturesLine);
    if (!chosen.Picked())
      Fail("$.features", "no Polygon or MultiPolygon among " + count + " features",
           document.FeaturesLine);
    if (featureRead != nullptr) *featureRead = chosen.Index();
    return std::move(*chosen.Picked());
  }
  if (layout.Feature) Fail("$", "--feature picks a feature of a FeatureCollection", document.Line);
  if (document.Type == "Feature") return NeededShape(document, place);
  std::optional<Shape> shape = DocumentReader::ShapeOf(document, place);
  if (!shape) Fail("$", "a " + Cut(*document.Type) + " geometry", document.Line);
  return std::move(*shape);
}

FeatureLayer ParseGeoJsonLayer(std::string_view text) {
  AllFeatures all;
  ObjectRead document = ReadDocument(text, all);
  CheckType(document);
  FeatureLayer layer;
  layer.Crs = std::move(document.Crs);
  if (document.Type == "FeatureCollection") {
    CheckFeatures(document, true);
    layer.Features = std::move(all.Features);
    return layer;
  }
  if (document.Type != "Feature") {
    // A geometry alone: the one feature's geometry is the document itself.
    const Place place{text, text.data()};
    Feature feature;
    feature.Properties = "{}";
    feature.Geometry = DocumentReader::ShapeOf(document, place);
    feature.GeometryType = *document.Type;
    layer.Features.push_back(std::move(feature));
    return layer;
  }
  layer.Features.push_back(AllFeatures::FeatureOf(std::move(document)));
  return layer;
}

}  // namespace rectfit::formats
