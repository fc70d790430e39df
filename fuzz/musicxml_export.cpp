// Any score the notation reader takes exports to MusicXML that the MusicXML 4.0 schema
// accepts, and leaves the score as saving would. Without the schema beside the tree the
// output must still be well-formed XML.
#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "notation/file.h"
#include "notation/musicxml.h"

using namespace vell::notation;

namespace {

void Quiet(void*, const char*, ...) {}

// The compiled schema, or null when its folder is not there.
xmlSchemaPtr Schema() {
    static xmlSchemaPtr schema = [] {
        const std::string dir = VELL_MUSICXML_SCHEMA;
        if (access((dir + "/musicxml.xsd").c_str(), R_OK) != 0) return xmlSchemaPtr{};
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, Quiet);
        // Offline: the schema's imports come from the catalog beside it.
        xmlLoadCatalog((dir + "/catalog.xml").c_str());
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt((dir + "/musicxml.xsd").c_str());
        xmlSchemaPtr compiled = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
        if (!compiled) std::abort();
        return compiled;
    }();
    return schema;
}

bool Valid(const std::string& text) {
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "score.musicxml",
                                       nullptr, XML_PARSE_NONET);
    if (!document) return false;
    bool valid = true;
    if (xmlSchemaPtr schema = Schema()) {
        xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidErrors(context, Quiet, Quiet, nullptr);
        valid = xmlSchemaValidateDoc(context, document) == 0;
        xmlSchemaFreeValidCtxt(context);
    }
    xmlFreeDoc(document);
    return valid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Score* score = ReadScoreFromText(reinterpret_cast<const char*>(data), size);
    if (!score) return 0;
    // Formatting may move a time signature to the start of its bar, as the view's does.
    for (int s = 0; s < score->staveCount; ++s) FormatStave(score, s, -1);
    const std::string before = NotationFileText(score);
    const std::string xml = MusicXmlText(score, "fuzz");
    if (!Valid(xml)) {
        std::fwrite(xml.data(), 1, xml.size(), stderr);
        std::abort();  // the writer made a file the schema refuses
    }
    if (NotationFileText(score) != before) std::abort();  // exporting changed the score
    DestroyScore(score, true);
    return 0;
}
