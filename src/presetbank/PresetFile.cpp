/*
 * Turns preset files into PresetData and back, and guards every XML parse on the way. A read goes
 * from the file's bytes through the envelope check, the byte checks and the text scan to JUCE's
 * parser, and readPresetDocument then fills the record; each stage refuses by returning null or
 * false. A write builds the whole document first, which for the Default includes entries taken
 * from the file about to be replaced, and then hands it to writeXmlAtomically.
 */
#include "presetbank/PresetFile.h"

#include "presetbank/BankPaths.h"
#include "presetbank/DefaultWindowWidth.h"
#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetExtras.h"
#include "presetbank/PresetNames.h"
#include "presetbank/PresetTarget.h"
#include "presetbank/SafeWrites.h"
#include "presetbank/StoredValues.h"
#include "presetbank/ValueText.h"
#include "presetbank/XmlTextScan.h"
#include "vocabulary/Identifiers.h"

#include <limits>
#include <map>

namespace q19p
{
namespace
{
constexpr auto presetFormatVersion = "7";
constexpr auto midsideId = "midside";
constexpr juce::uint32 envelopeMagic = 0x21324356; // "VC2!"
constexpr size_t envelopeHeaderBytes = 8;

bool hasTagIgnoringCase (const juce::XmlElement& element, const juce::String& tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

// False for a missing, unparsable or unstorable value. The number may have been set even then, so
// callers use it only after true.
bool readNumberAttribute (const juce::XmlElement& element, double& number)
{
    return element.hasAttribute ("value") && parseStoredNumber (element.getStringAttribute ("value"), number)
        && isStorableValue (number);
}

// The length is tested before the byte is read, so a word cut off by the end of the data is a
// mismatch and not a read past it. The word must be given in upper case, since only the bytes are
// converted.
bool startsWithWordIgnoringCase (const char* bytes, size_t available, const char* upperCaseWord)
{
    for (size_t k = 0; upperCaseWord[k] != 0; ++k)
        if (k >= available || juce::CharacterFunctions::toUpperCase (static_cast<unsigned char> (bytes[k])) != upperCaseWord[k])
            return false;

    return true;
}

// 0 marks a byte that cannot begin a character: the continuation bytes 0x80 to 0xbf, 0xc0 and
// 0xc1, which could only start overlong forms, and everything above 0xf4, which would lie past
// U+10FFFF.
int sequenceLength (unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

// Strict UTF-8 up to the first NUL: JUCE's decoder would read past the end of a cut sequence.
bool isValidUtf8 (const unsigned char* text, size_t numBytes)
{
    for (size_t i = 0; i < numBytes && text[i] != 0;)
    {
        const auto length = static_cast<size_t> (sequenceLength (text[i]));

        if (length == 0 || i + length > numBytes)
            return false;

        // The shifted mask keeps the payload bits of the lead byte: 0x1f for two bytes, 0x0f for
        // three, 0x07 for four. For e2 82 ac the lead gives 0x2, the next byte makes it 0x82 and
        // the last one 0x20ac.
        juce::uint32 codePoint = length == 1 ? text[i] : (text[i] & (0x7fu >> length));

        for (size_t k = 1; k < length; ++k)
        {
            if ((text[i + k] & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (text[i + k] & 0x3fu);
        }

        // Indexed by the sequence's length: the lowest code point that needs that many bytes. e0
        // 80 80 decodes to 0, which is below 0x800, and is refused as overlong.
        static constexpr juce::uint32 smallest[] { 0, 0, 0x80, 0x800, 0x10000 };

        if (codePoint < smallest[length] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += length;
    }

    return true;
}

// The length of the text in a binary envelope, as juce::AudioProcessor::getXmlFromBinary reads it;
// 0 when the bytes are no envelope.
size_t envelopeTextLength (const char* bytes, size_t numBytes)
{
    // A file of exactly eight bytes is refused as well, since no text follows its header.
    if (numBytes <= envelopeHeaderBytes || juce::ByteOrder::littleEndianInt (bytes) != envelopeMagic)
        return 0;

    // The stored length is not relied on: read as signed, a huge one turns negative and gives 0,
    // and one beyond the data is cut to what is there. A file of 100 bytes that claims 500 yields
    // 92.
    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    return length > 0 ? juce::jmin (numBytes - envelopeHeaderBytes, static_cast<size_t> (length)) : 0;
}

// A later entry overwrites an earlier one with the same id, so the last one counts. Ids that are
// neither handled here nor known to findKnownExtraKey are dropped, and a later write of the record
// will not bring them back.
void readExtra (const juce::XmlElement& element, PresetData& record, bool& versioned)
{
    const auto id = element.getStringAttribute ("id");
    const auto value = element.getStringAttribute ("value");

    if (id == StateKeys::version)
        versioned = true;
    else if (id == presetNoteKey)
        record.description = value.substring (0, maxDescriptionReadLength);
    else if (id == presetTagsKey)
        record.tags = splitTags (value);
    else if (const auto* known = findKnownExtraKey (id))
        record.extras[known->key] = value;
}

void readParam (const juce::XmlElement& element, PresetData& record)
{
    const auto id = mapLegacyParamId (element.getStringAttribute ("id"));
    double value = 0.0;

    // A parameter without a usable number is left out of the record instead of being stored as 0,
    // so it can be told apart from one stored as 0.
    if (id.isNotEmpty() && readNumberAttribute (element, value))
        record.values[id] = static_cast<float> (value);
}

// The plain number is the fallback both without a target and for an id the target has no range
// for.
juce::String valueText (const juce::String& id, float value, const PresetTarget* target)
{
    if (target != nullptr)
        if (const auto* range = target->findParameterRange (id))
            return formatParamValue (value, *range);

    return juce::var (static_cast<double> (value)).toString();
}

void addExtra (juce::XmlElement& root, const juce::String& id, const juce::String& value)
{
    auto* extra = root.createNewChildElement (StateKeys::extra);
    extra->setAttribute ("id", id);
    extra->setAttribute ("value", value);
}

// Keys marked to be carried keep the value of the Default that is being replaced.
void carryExtrasFromOldDefault (juce::XmlElement& root, const juce::File& file)
{
    // This reads the path that is about to be written, so it has to run before the write replaces
    // the file. With no readable old Default there is nothing to carry.
    const auto old = inspect (file).isFile ? loadPresetXml (file) : nullptr;

    if (old == nullptr || ! old->getTagName().equalsIgnoreCase (ProductStrings::stateType))
        return;

    for (const auto& known : knownExtraKeys())
    {
        if (! known.carry)
            continue;

        for (auto* child : old->getChildIterator())
        {
            if (hasTagIgnoringCase (*child, StateKeys::extra) && child->getStringAttribute ("id") == known.key)
            {
                addExtra (root, known.key, child->getStringAttribute ("value"));
                // The first entry of a key is carried and the search ends, so the new document
                // gets the key once.
                break;
            }
        }
    }
}

std::unique_ptr<juce::XmlElement> buildDocument (const juce::File& file, const PresetData& data, const PresetTarget* target)
{
    auto root = std::make_unique<juce::XmlElement> (ProductStrings::stateType);
    root->setAttribute ("fmt", "1");

    for (const auto& [id, value] : data.values)
    {
        auto* param = root->createNewChildElement (StateKeys::param);
        param->setAttribute ("id", id);
        param->setAttribute ("value", valueText (id, value, target));
    }

    addExtra (*root, presetNameKey, readableText (data.name));
    addExtra (*root, presetNoteKey, data.description);
    addExtra (*root, presetTagsKey, joinTags (data.tags));

    // In the Default the carried keys come from the file being replaced, not from data. They are
    // skipped in the loop below, or they could end up in the document twice.
    const auto isDefault = samePath (file, getDefaultPresetFile());

    for (const auto& known : knownExtraKeys())
        if (const auto found = data.extras.find (known.key); found != data.extras.end() && ! (isDefault && known.carry))
            addExtra (*root, known.key, found->second);

    // readPresetDocument looks for this entry's presence, not its value: without it the values
    // would go through the limiter release migration at the next read.
    addExtra (*root, StateKeys::version, presetFormatVersion);

    if (isDefault)
    {
        if (const auto width = readDefaultWindowWidth(); width > 0)
            addExtra (*root, StateKeys::width, juce::String (width));

        carryExtrasFromOldDefault (*root, file);
    }

    return root;
}
} // namespace

// Entity declarations make JUCE's parser expand text slowly; preset files never carry them.
bool declaresDocumentType (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    // Adding to i, instead of subtracting from numBytes, keeps an empty block from wrapping round
    // to a huge count. It also ensures i + 2 is at most numBytes, so the length computed below
    // cannot wrap either.
    for (size_t i = 0; i + 1 < numBytes; ++i)
    {
        if (bytes[i] != '<' || bytes[i + 1] != '!')
            continue;

        const auto* word = bytes + i + 2;
        const auto available = numBytes - i - 2;

        if (startsWithWordIgnoringCase (word, available, "DOCTYPE") || startsWithWordIgnoringCase (word, available, "ENTITY"))
            return true;
    }

    return false;
}

int xmlNestingDepth (const char* bytes, int count)
{
    return scanXmlText (juce::String::fromUTF8 (bytes, count), maxXmlNestingDepth).depth;
}

bool isStrictXmlText (const char* bytes, size_t numBytes)
{
    // The declaration search covers all the bytes, while the UTF-8 check stops at the first NUL.
    return ! declaresDocumentType (bytes, numBytes) && isStrictUtf8 (bytes, numBytes);
}

bool isStrictUtf8 (const char* bytes, size_t numBytes)
{
    return isValidUtf8 (reinterpret_cast<const unsigned char*> (bytes), numBytes);
}

std::unique_ptr<juce::XmlElement> parseXmlTextSafely (const char* bytes, size_t numBytes)
{
    // With the largest possible limit no count of copies can exceed it, so the cost check drops
    // out and the others stay.
    return parseXmlTextWithinCost (bytes, numBytes, std::numeric_limits<juce::int64>::max());
}

std::unique_ptr<juce::XmlElement> parseXmlTextWithinCost (const char* bytes, size_t numBytes, juce::int64 maxAttributeCopies)
{
    // The bytes must pass before they become a juce::String, because the decoder relies on
    // complete sequences.
    if (! isStrictXmlText (bytes, numBytes))
        return {};

    const auto text = juce::String::fromUTF8 (bytes, static_cast<int> (numBytes));
    // The scan walks the text before the parser sees it, so nesting, constructs that trap the
    // parser and costly attributes are refused before any of them can take effect. A depth of 65
    // already means too deep.
    const auto scan = scanXmlText (text, maxXmlNestingDepth);

    if (scan.depth > maxXmlNestingDepth || scan.trapsParser || scan.declaresDocumentType || scan.attributeCopies > maxAttributeCopies)
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parsePresetBytes (const void* bytes, size_t numBytes)
{
    const auto* chars = static_cast<const char*> (bytes);

    // The size comes first: with no bytes at all the pointer is not read.
    if (numBytes < 1 || numBytes > static_cast<size_t> (maxPresetFileBytes))
        return {};

    const auto textLength = envelopeTextLength (chars, numBytes);
    // Text without an envelope has length 0 here and is refused, even when it is well-formed XML;
    // parseXmlTextSafely is the way in for such text.
    return textLength > 0 ? parseXmlTextSafely (chars + envelopeHeaderBytes, textLength) : nullptr;
}

juce::MemoryBlock toBinaryEnvelope (const juce::XmlElement& document)
{
    // The header needs the text's size, so the text is written to a stream of its own first. The
    // final zero is not counted in that size: a text of 200 bytes stores 200 and makes an envelope
    // of 209.
    juce::MemoryOutputStream text;
    document.writeTo (text, juce::XmlElement::TextFormat().singleLine());

    juce::MemoryOutputStream envelope;
    envelope.writeInt (static_cast<int> (envelopeMagic));
    envelope.writeInt (static_cast<int> (text.getDataSize()));
    envelope.write (text.getData(), text.getDataSize());
    envelope.writeByte (0);
    return envelope.getMemoryBlock();
}

std::unique_ptr<juce::XmlElement> loadPresetXml (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! readRegularFile (file, maxPresetFileBytes, bytes))
        return {};

    return parsePresetBytes (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> loadPresetXmlWithRetry (const juce::File& file)
{
    if (auto document = loadPresetXml (file))
        return document;

    // An empty path or a folder will not turn into a preset, so those are not tried again. A path
    // where nothing stands is, since a replacement may leave it empty for a moment. The second try
    // follows at once, without a pause.
    if (file == juce::File() || inspect (file).isFolder)
        return {};

    return loadPresetXml (file);
}

juce::String mapLegacyParamId (const juce::String& id)
{
    // Parameter ids renamed since presets were first written; none so far.
    static const std::map<juce::String, juce::String> renamedIds;

    const auto found = renamedIds.find (id);
    return found != renamedIds.end() ? found->second : id;
}

bool readModeParam (const juce::XmlElement& root, int& role)
{
    for (auto* child : root.getChildIterator())
    {
        double value = 0.0;

        // An entry without a usable number is passed over and the search goes on, but the first
        // usable number decides, even when it is out of range.
        if (! hasTagIgnoringCase (*child, StateKeys::param)
            || mapLegacyParamId (child->getStringAttribute ("id")) != midsideId
            || ! readNumberAttribute (*child, value))
            continue;

        // Adding a half and cutting the fraction rounds to the nearest role: 0.5 becomes 1.0 and
        // gives role 1, 4.4 becomes 4.9 and gives 4, while 4.5 becomes 5.0 and is refused. The
        // range is tested before the cast, which is undefined for numbers an int cannot hold. On
        // false, role is left as it was.
        const auto rounded = value + 0.5;

        if (rounded < 1.0 || rounded >= 5.0)
            return false;

        role = static_cast<int> (rounded);
        return true;
    }

    return false;
}

bool readPresetDocument (const juce::XmlElement& root, const juce::String& name, PresetData& out)
{
    if (root.getTagName() != ProductStrings::stateType)
        return false;

    // The record is filled apart from out and moved there at the end, so a refused document
    // changes nothing for the caller.
    PresetData record;
    record.fmt = root.getIntAttribute ("fmt", 1);
    record.name = name;
    bool versioned = false;

    for (auto* child : root.getChildIterator())
    {
        if (hasTagIgnoringCase (*child, StateKeys::extra))
            readExtra (*child, record, versioned);
        else if (hasTagIgnoringCase (*child, StateKeys::param))
            readParam (*child, record);
    }

    // This waits for the end of the loop because buildDocument puts the version entry behind the
    // parameters, so it is not yet known while they are read.
    if (! versioned && ! record.values.empty())
    {
        PresetValues values (record.values);
        migrateLegacyLimiterRelease (values);
    }

    // The role is read from the document again, not from record.values: the first usable entry
    // counts for it, whereas in values a later entry has replaced an earlier one.
    record.hasRole = readModeParam (root, record.role);

    out = std::move (record);
    return true;
}

bool readPresetFile (const juce::File& file, PresetData& out)
{
    if (! inspect (file).isFile)
        return false;

    // The preset is called by its file's name. The name entry stored inside does not decide it, so
    // a file renamed outside the program shows its new name.
    const auto document = loadPresetXmlWithRetry (file);
    return document != nullptr && readPresetDocument (*document, file.getFileNameWithoutExtension(), out);
}

bool writePresetFile (const juce::File& file, const PresetData& data, const PresetTarget* target,
                      const FileVersion& expected, bool noOverwrite)
{
    if (file == juce::File())
        return false;

    // The document is complete before anything on disk is changed, and the old Default is read
    // during this step.
    const auto document = buildDocument (file, data, target);
    const auto folder = file.getParentDirectory();

    // A write over a version read before needs that file, and a file whose folder is gone went with
    // it (another instance deleted it, perhaps): making the folder again would only bring back an
    // empty folder where its owner removed one.
    if (! inspect (folder).isFolder && (expected.lastWriteMs != 0 || createBankFolder (folder).failed()))
        return false;

    return writeXmlAtomically (file, *document, expected, noOverwrite);
}
} // namespace q19p
