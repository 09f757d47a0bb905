/*
 * Builds the text of the bundle's two Turtle files from the plugin and port tables. The manifest
 * only names each plugin with its binary and description file; the description adds the project,
 * the file parameter and, for each plugin, its features and ports. For a port, DescriptionTurtle
 * gets the record from DescribePort and PortTurtle turns it into statements, while the caller
 * writes the brackets around them. Punctuation is shared between these steps: a piece that may be
 * followed by another leaves its statement open, and the next piece supplies the separator.
 */
#include "hosts/lv2/TurtleDescription.h"

#include "hosts/lv2/PluginPorts.h"

#include <cstdio>

namespace orvane::lv2 {
namespace {

// Each prefix used in the text must be declared here, including those inside the port table's
// strings, such as pg:left and units:frame; a Turtle parser rejects an undeclared one.
constexpr const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n";

constexpr const char* kProjectUri = "https://orvane.com/lv2/headphone";

// A control value as a Turtle decimal ("3.0", "-7.0").
std::string Decimal(float value)
{
    char text[32];
    // Keeps one decimal place, enough for the table's whole numbers (1024 becomes "1024.0"); a
    // control with finer steps would need more digits here.
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

// A string literal; the table's texts hold no quote or backslash.
std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// The Turtle classes of a port, as a list that follows "a". ControlOut leaves the switch and
// shares the final return, so a new kind would be described as a control output until it gets a
// case of its own.
const char* KindClasses(PortKind kind)
{
    switch (kind) {
    case PortKind::AudioIn:
        return "lv2:AudioPort, lv2:InputPort";
    case PortKind::AudioOut:
        return "lv2:AudioPort, lv2:OutputPort";
    case PortKind::ControlIn:
        return "lv2:ControlPort, lv2:InputPort";
    case PortKind::AtomIn:
        return "atom:AtomPort, lv2:InputPort";
    case PortKind::ControlOut:
        break;
    }
    return "lv2:ControlPort, lv2:OutputPort";
}

// Joins the names of the set bits into a Turtle object list: kInteger | kEnumeration gives
// "lv2:integer, lv2:enumeration". No bits give an empty string, which the caller must not write as
// a statement.
std::string Properties(uint32_t properties)
{
    std::string list;
    const auto add = [&](uint32_t bit, const char* name) {
        if (properties & bit)
            list += (list.empty() ? "" : ", ") + std::string(name);
    };
    add(kToggled, "lv2:toggled");
    add(kInteger, "lv2:integer");
    add(kEnumeration, "lv2:enumeration");
    add(kConnectionOptional, "lv2:connectionOptional");
    return list;
}

// The statements inside one port's brackets, without the brackets. The index must be the one the
// port was described by, since hosts connect buffers by this number.
std::string PortTurtle(const PortInfo& port, uint32_t index)
{
    std::string text = "        a " + std::string(KindClasses(port.kind)) + " ;\n";
    text += "        lv2:index " + std::to_string(index) + " ;\n";
    text += "        lv2:symbol " + Quoted(port.symbol) + " ;\n";
    // Left without a closing semicolon: each part below is optional and begins with " ;", so the
    // text is well formed whichever of them is the last.
    text += "        lv2:name " + Quoted(port.name);
    if (port.designation != nullptr)
        text += " ;\n        lv2:designation " + std::string(port.designation);
    if (port.kind == PortKind::AtomIn)
        text += " ;\n        atom:bufferType atom:Sequence ;\n        atom:supports patch:Message";
    // Audio and atom ports carry zeros in the range fields only as filler, so no range is written
    // for them.
    if (port.kind == PortKind::ControlIn || port.kind == PortKind::ControlOut) {
        text += " ;\n        lv2:default " + Decimal(port.defaultValue);
        text += " ;\n        lv2:minimum " + Decimal(port.minimum);
        text += " ;\n        lv2:maximum " + Decimal(port.maximum);
    }
    // A property with no object after it would be invalid Turtle, so the whole statement is left
    // out when no bit is set.
    if (const std::string properties = Properties(port.properties); !properties.empty())
        text += " ;\n        lv2:portProperty " + properties;
    if (port.unit != nullptr)
        text += " ;\n        units:unit " + std::string(port.unit);
    for (const ScalePoint& point : port.scalePoints)
        text += " ;\n        lv2:scalePoint [ rdfs:label " + Quoted(point.label) + " ; rdf:value " +
                Decimal(point.value) + " ]";
    if (port.comment != nullptr)
        text += " ;\n        rdfs:comment " + Quoted(port.comment);
    return text + "\n";
}

}  // namespace

// Declares its own two prefixes because it is a separate file and uses no others. The binary and
// description names are relative references, which resolve against the manifest's location, so all
// three files belong in the same folder.
std::string ManifestTurtle()
{
    std::string text = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    for (const PluginInfo& plugin : Plugins()) {
        text += "\n<" + std::string(plugin.uri) + ">\n    a lv2:Plugin ;\n";
        text += "    lv2:binary <" + std::string(kBinaryName) + "> ;\n";
        text += "    rdfs:seeAlso <" + std::string(kDescriptionName) + "> .\n";
    }
    return text;
}

std::string DescriptionTurtle()
{
    std::string text = kPrefixes;
    text += "\n<" + std::string(kProjectUri) + ">\n    a doap:Project ;\n"
            "    doap:name \"Orvane Headphones\" ;\n    doap:maintainer [ foaf:name \"Orvane\" ] .\n";
    // Described once as a subject of its own; the plugins that take a file refer to it by URI
    // through patch:writable below.
    text += "\n<" + std::string(kFilterParameterUri) + ">\n    a lv2:Parameter ;\n"
            "    rdfs:label \"Head-related filters\" ;\n"
            "    rdfs:comment \"The listener's own head-related filters: a filter file (.orvf) made by "
            "orvane-hrtf fit, or a measured set (.sofa) fitted when it is loaded.\" ;\n"
            "    rdfs:range atom:Path .\n";
    for (const PluginInfo& plugin : Plugins()) {
        text += "\n<" + std::string(plugin.uri) + ">\n";
        text += "    a lv2:Plugin, lv2:SpatialPlugin ;\n";
        text += "    doap:name " + Quoted(plugin.name) + " ;\n";
        text += "    lv2:project <" + std::string(kProjectUri) + "> ;\n";
        text += "    lv2:minorVersion 1 ;\n    lv2:microVersion 0 ;\n";
        text += "    rdfs:comment \"Orvane's headphone virtualizer with its matrix upmix decoder: "
                "loudspeaker layouts played as if from speakers around you.\" ;\n";
        // The feature list is left open here: plugins with the file parameter continue it with
        // work:schedule and add the worker interface, the others just close the statement.
        text += "    lv2:optionalFeature lv2:hardRTCapable, log:log, urid:map, opts:options";
        if (plugin.filterParameter) {
            text += ", work:schedule ;\n    lv2:extensionData work:interface ;\n";
            text += "    patch:writable <" + std::string(kFilterParameterUri) + "> ;\n";
        } else {
            text += " ;\n";
        }
        text += "    opts:supportedOption bufsz:maxBlockLength ;\n";
        text += "    lv2:port [\n";
        for (uint32_t index = 0; index < plugin.PortCount(); ++index) {
            text += PortTurtle(DescribePort(plugin, index), index);
            // Between ports this closes one bracket and opens the next; after the last it closes
            // the bracket and ends the plugin's description. The opening bracket above relies on
            // there being at least one port, which the two outputs guarantee.
            text += index + 1 < plugin.PortCount() ? "    ] , [\n" : "    ] .\n";
        }
    }
    return text;
}

}  // namespace orvane::lv2
