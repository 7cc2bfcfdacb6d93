// zthost info: what the library says about a module.
#include <iomanip>

#include "Commands.h"
#include "JsonOutput.h"
#include "ModuleDescription.h"
#include "ZthostError.h"

namespace zthost {

// The JSON document goes to out and the notes about its texts to err, so that out can be piped
// straight into a JSON parser.
int RunInfo(const InfoOptions& options, std::ostream& out, std::ostream& err) {
    const std::unique_ptr<testhost::PluginLibrary> library = LoadPluginLibrary(options.library);
    const ModuleDescription module = DescribeModule(*library, options.module);
    if (options.json) {
        JsonTexts texts;
        // ModuleJson adds the notes while it converts the texts, so the document is built before
        // they are read.
        const std::string document = JsonDocument(ModuleJson(module, texts));
        for (const std::string& note : texts.notes()) err << "zthost: note: " << note << "\n";
        out << document << "\n";
        return kExitOk;
    }
    // hex stays set on the stream until dec undoes it; without dec, 16 pins would be printed as 10
    // below.
    out << "library     " << module.library << "\n"
        << "module      " << module.index << "\n"
        << "name        " << module.name << "\n"
        << "identifier  " << module.identifier << "\n"
        << "flags       0x" << std::hex << module.flags << std::dec << "\n"
        << "about\n";
    std::string line;
    for (char c : module.about) {
        if (c == '\n') { out << "  | " << line << "\n"; line.clear(); } else line += c;
    }
    // A last line without a newline is still pending here: for "a\nb" the loop prints a and this
    // prints b.
    if (!line.empty()) out << "  | " << line << "\n";
    out << "pins        " << module.pins.size() << "\n";
    out << "  index  name            direction  type         default     extra\n";
    for (const testhost::PinInfo& pin : module.pins) {
        // setw pads the next field only, while left lasts until right restores the stream. A text
        // longer than its column is not cut and shifts the rest of the row.
        out << "  " << std::left << std::setw(7) << pin.index << std::setw(16) << pin.name << std::setw(11)
            << DirectionName(pin.direction) << std::setw(13) << DataTypeName(pin.datatype) << std::setw(12)
            << (pin.has_default ? pin.default_text : "-") << (pin.has_extra ? pin.extra_text : "-") << std::right
            << "\n";
    }
    return kExitOk;
}

}  // namespace zthost
