// Regina's side of the homfly program (see exact_engine.h).
#include "exact_engine.h"

#include <string>

#include <regina-normal/link/link.h>

namespace {
regina::Link link;
std::string text, polynomial;

bool reduce(const char* crossing_data) {
  try {
    link = regina::Link::fromJenkins(crossing_data);
  } catch (const regina::InvalidArgument&) {
    link = regina::Link();
    return false;
  }
  link.simplifyToLocalMinimum();
  return true;
}
long crossings() { return static_cast<long>(link.size()); }
long components() { return static_cast<long>(link.countComponents()); }
const char* jenkins_text() {
  text = link.jenkins();
  return text.c_str();
}
int width() { return link.niceTreeDecomposition().width(); }
const char* treewidth_polynomial() {
  const auto p = link.homflyAZ(regina::ALG_TREEWIDTH);
  polynomial = p.isZero() ? std::string() : p.str("a", "z");
  return polynomial.c_str();
}

const HomflyExactEngine engine{reduce, crossings, components, jenkins_text, width, treewidth_polynomial};
}  // namespace

const HomflyExactEngine* homfly_exact_engine() { return &engine; }
