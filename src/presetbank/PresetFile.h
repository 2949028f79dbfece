#pragma once

#include "presetbank/FileOperations.h"
#include "presetbank/PresetRecords.h"

#include <juce_core/juce_core.h>

#include <memory>

class PresetTarget;

// One preset is one file: an XML document (root "Q19_Zarith", PARAM and EXTRA children) in
// JUCE's binary envelope. This is the reader, the writer and the guarded load every reader uses.
namespace q19p
{
constexpr juce::int64 maxPresetFileBytes = 1048576;
constexpr int maxXmlNestingDepth = 64;
constexpr int maxDescriptionReadLength = 800;

constexpr auto presetNameKey = "qv_q19_presetname";
constexpr auto presetNoteKey = "qv_q19_presetnote";
constexpr auto presetTagsKey = "qv_q19_presettags";

// Reads a preset file into out; on false out is left as it was.
bool readPresetFile (const juce::File& file, PresetData& out);

// Interprets a loaded document as the preset called name; false for a document of another kind.
bool readPresetDocument (const juce::XmlElement& root, const juce::String& name, PresetData& out);

// Writes a preset file atomically. With a target, values are written as the texts of their
// parameters' ranges. An expected version (time not 0) makes the write fail unless the file is
// still that version; noOverwrite makes it fail when a file stands at the path by then. A missing
// folder is made first, except for a write over an expected version: that file went with its folder.
bool writePresetFile (const juce::File& file, const PresetData& data, const PresetTarget* target,
                      const FileVersion& expected, bool noOverwrite);

// The document in the binary envelope, byte for byte as juce::AudioProcessor::copyXmlToBinary
// writes it: "VC2!", the text's length, the text on one line and a terminating zero.
juce::MemoryBlock toBinaryEnvelope (const juce::XmlElement& document);

// The guarded load: regular files of 1 byte to 1 MiB, nesting of 64 at most, no document type
// declarations, nothing that makes the parser read past its text, the binary envelope; null on any
// refusal.
std::unique_ptr<juce::XmlElement> loadPresetXml (const juce::File& file);

// loadPresetXml, tried once more when the file may have been in the middle of being replaced.
std::unique_ptr<juce::XmlElement> loadPresetXmlWithRetry (const juce::File& file);

// The guarded parse of a preset file's bytes, with every check of loadPresetXml after the read.
std::unique_ptr<juce::XmlElement> parsePresetBytes (const void* bytes, size_t numBytes);

// The guarded parse of XML text without an envelope (the settings file): strict UTF-8, no document
// type, nesting of 64 at most and nothing that traps JUCE's parser; null on any refusal.
std::unique_ptr<juce::XmlElement> parseXmlTextSafely (const char* bytes, size_t numBytes);

// parseXmlTextSafely, refusing also a text whose attribute values would cost JUCE's parser more than
// maxAttributeCopies characters copied: it copies a value's whole text again at every reference in
// it, so a value of many line breaks costs the square of its length.
std::unique_ptr<juce::XmlElement> parseXmlTextWithinCost (const char* bytes, size_t numBytes, juce::int64 maxAttributeCopies);

// The first guards of parseXmlTextSafely, on the bytes alone: strict UTF-8 up to the first NUL and
// no document type or entity declaration.
bool isStrictXmlText (const char* bytes, size_t numBytes);

// Strict UTF-8 up to the first NUL: no cut or overlong sequence, no surrogate, nothing past U+10FFFF.
bool isStrictUtf8 (const char* bytes, size_t numBytes);

// Whether the bytes hold a document type or entity declaration, which no stored file may carry.
bool declaresDocumentType (const void* bytes, size_t numBytes);

// How deep JUCE's parser would nest the elements of an XML text (UTF-8 bytes, no envelope), counted
// up to one beyond the limit of 64.
int xmlNestingDepth (const char* bytes, int count);

// The id under which a stored parameter id is used now.
juce::String mapLegacyParamId (const juce::String& id);

// The role of a document: from the first "midside" PARAM holding a number, when it rounds to 1..4.
bool readModeParam (const juce::XmlElement& root, int& role);
} // namespace q19p
