// Loading one 20 MB XML document with the engine's XML layer (the document and the pull
// reader) and with pugixml, tinyxml2 and libxml2, in the same run. The document is made in
// /tmp and deleted after. Prints MB/s per parser and the ratio of each to the engine.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <tinyxml2.h>
#include <vector>

#include "engine/core/xml.h"

namespace {

constexpr long TARGET_SIZE = 20L << 20;
constexpr int ROUNDS = 5;

// A description-like document: records with attributes (some with entities), numbers as
// text and nested elements, after a declaration and a comment.
long MakeDocument(const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  std::string s = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- generated -->\n";
  s += "<Park name=\"Bench &amp; Co\">\n";
  long size = 0;
  for (long i = 0; size + long(s.size()) < TARGET_SIZE; i++) {
    char rec[1024];
    int n = std::snprintf(rec, sizeof(rec),
                          "  <Animal id=\"%ld\" kind=\"%s\" note=\"&lt;herd %ld&gt;\">\n"
                          "    <Position>%ld.5 %ld.25 -%ld.125</Position>\n"
                          "    <Path>%ld %ld %ld %ld %ld %ld %ld %ld</Path>\n"
                          "    <Name>Animal &quot;%ld&quot; of the plain</Name>\n"
                          "    <Flags hungry=\"1\" sleeping=\"0\"/>\n"
                          "  </Animal>\n",
                          i, i % 3 ? "zebra" : "lion", i % 17, i % 1000, i % 777, i % 555, i, i + 1,
                          i + 2, i + 3, i * 2, i * 3, i * 5, i * 7, i);
    s.append(rec, size_t(n));
    if (s.size() > (1 << 20)) {
      size += long(std::fwrite(s.data(), 1, s.size(), f));
      s.clear();
    }
  }
  s += "</Park>\n";
  size += long(std::fwrite(s.data(), 1, s.size(), f));
  std::fclose(f);
  return size;
}

long CountEngine(const OE::XmlElement& e) {
  long n = 1;
  for (OE::Int i = 0; i < e.children.count; i++) n += CountEngine(e.children[i]);
  return n;
}

long CountPugi(const pugi::xml_node& node) {
  long n = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) n += 1 + CountPugi(c);
  return n;
}

long CountTiny(const tinyxml2::XMLElement* e) {
  long n = 0;
  for (; e; e = e->NextSiblingElement()) n += 1 + CountTiny(e->FirstChildElement());
  return n;
}

long CountLibxml(xmlNode* node) {
  long n = 0;
  for (; node; node = node->next)
    if (node->type == XML_ELEMENT_NODE) n += 1 + CountLibxml(node->children);
  return n;
}

// Each parser loads the file and returns the number of elements it holds.
long LoadEngine(const char* path) {
  OE::XmlDocument doc;
  if (!doc.load(OE::Str(path))) return -1;
  long n = 0;
  for (OE::Int i = 0; i < doc.elements.count; i++) n += CountEngine(doc.elements[i]);
  return n;
}

long ReadEngine(const char* path) {
  OE::XmlReader r;
  if (!r.open(OE::Str(path))) return -1;
  r.skip = 0;
  long n = 0, depth = 0;
  for (;;) {
    if (r.next()) {
      if (r.kind == OE::XML_ELEMENT) {
        n++;
        depth++;
        r.enterElement();
      }
    } else if (--depth < 0) {
      break;
    }
  }
  return n;
}

long LoadPugi(const char* path) {
  pugi::xml_document doc;
  if (!doc.load_file(path)) return -1;
  return CountPugi(doc);
}

long LoadTiny(const char* path) {
  tinyxml2::XMLDocument doc;
  if (doc.LoadFile(path) != tinyxml2::XML_SUCCESS) return -1;
  return CountTiny(doc.FirstChildElement());
}

long LoadLibxml(const char* path) {
  xmlDoc* doc = xmlReadFile(path, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!doc) return -1;
  long n = CountLibxml(xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  return n;
}

struct Parser {
  const char* name;
  std::function<long(const char*)> load;
  double best = 0;
  long elements = 0;
};

}  // namespace

int main() {
  char path[] = "/tmp/oe-bench-xml-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 1;
  close(fd);
  long size = MakeDocument(path);
  if (size <= 0) {
    unlink(path);
    return 1;
  }
  xmlInitParser();

  std::vector<Parser> parsers = {
      {"engine document", LoadEngine}, {"engine pull reader", ReadEngine}, {"pugixml", LoadPugi},
      {"tinyxml2", LoadTiny},          {"libxml2", LoadLibxml},
  };
  // Each parser's rounds run one after another, so that every parser reuses the memory its own
  // previous round gave back instead of the pages another parser left behind.
  for (Parser& p : parsers) {
    for (int round = 0; round < ROUNDS; round++) {
      auto start = std::chrono::steady_clock::now();
      p.elements = p.load(path);
      double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (round == 0 || t < p.best) p.best = t;
    }
  }
  unlink(path);
  xmlCleanupParser();

  double mb = double(size) / 1e6;
  double engine = mb / parsers[0].best;
  std::printf("XML load of one %.1f MB document, best of %d runs\n", mb, ROUNDS);
  std::printf("%-20s %10s %12s %16s\n", "parser", "MB/s", "elements", "engine doc / it");
  for (const Parser& p : parsers) {
    double rate = mb / p.best;
    std::printf("%-20s %10.1f %12ld %16.2f\n", p.name, rate, p.elements, engine / rate);
  }
  bool same = true;
  for (const Parser& p : parsers) {
    if (p.elements != parsers[3].elements) {
      std::printf("element counts differ: %s %ld, tinyxml2 %ld\n", p.name, p.elements, parsers[3].elements);
      same = false;
    }
  }
  double tiny = mb / parsers[3].best;
  const double goals[2] = {1.0, 1.5};
  for (int i = 0; i < 2; i++) {
    double rate = mb / parsers[i].best, ratio = rate / tiny;
    std::printf("ROW | XML %s load, %.0f MB | %.1f MB/s | tinyxml2 %.1f MB/s (pugixml %.1f, libxml2 %.1f) | %.2f | >= %.2f | %s | %s\n",
                parsers[i].name, mb, rate, tiny, mb / parsers[2].best, mb / parsers[4].best, ratio, goals[i],
                ratio >= goals[i] ? "met" : "not met",
                parsers[i].elements == parsers[3].elements ? "same element count" : "ELEMENT COUNTS DIFFER");
  }
  // A reader that builds no tree against the fastest document load.
  double pull = mb / parsers[1].best, pugi = mb / parsers[2].best;
  std::printf("ROW | XML engine pull reader load, %.0f MB | %.1f MB/s | pugixml document load %.1f MB/s | %.2f | >= 1.00 | %s | %s\n",
              mb, pull, pugi, pull / pugi, pull >= pugi ? "met" : "not met",
              parsers[1].elements == parsers[2].elements ? "same element count" : "ELEMENT COUNTS DIFFER");
  return same ? 0 : 1;
}
