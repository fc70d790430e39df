// MusicXML files: the plain document, and the compressed container (a zip archive whose
// META-INF/container.xml names the score inside it).
#include <strings.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>

#include "notation/musicxml.h"
#include "platform/file_save.h"

namespace vell::notation {

namespace {

constexpr char MXL_MIME_TYPE[] = "application/vnd.recordare.musicxml";
// Used both for the archive entry and for the container's full-path; readers find the score only
// if the two agree.
constexpr char MXL_SCORE_NAME[] = "score.musicxml";

// Borrows the stream and never closes it. A short write is not reported here but stays in the
// stream's error flag, which CompressedMusicXml checks.
class FileSink : public MusicXmlSink {
public:
    explicit FileSink(std::FILE* file) : file(file) {}
    void Write(const char* data, std::size_t size) override { std::fwrite(data, 1, size, file); }

private:
    std::FILE* file;
};

// Serves two callers that differ only in letter case: Write for WriteMusicXml, write for pugixml.
// The string is held by reference and must outlive the sink.
class StringSink : public MusicXmlSink, public pugi::xml_writer {
public:
    explicit StringSink(std::string& text) : text(text) {}
    void Write(const char* data, std::size_t size) override { text.append(data, size); }
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }

private:
    std::string& text;
};

// The name must be longer than the suffix, so a file called just ".mxl" does not count.
bool HasSuffix(const std::string& name, const char* suffix) {
    const std::size_t n = std::char_traits<char>::length(suffix);
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, suffix) == 0;
}

// The format must hold exactly one %s. The first call only measures.
std::string Quoted(const char* format, const std::string& name) {
    const int size = std::snprintf(nullptr, 0, format, name.c_str());
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, name.c_str());
    return out;
}

// Saved as every file is (platform/file_save.h), so a failure leaves the old file as it was.
bool ReplaceFile(const std::string& target, const std::function<bool(std::FILE*)>& write,
                 std::string* failure) {
    // Once begun, a save is ended exactly once, by AbandonFileSave when writing fails or by
    // CommitFileSave otherwise, and is not touched after that. `failure` must not be null here.
    FileSave* save = BeginFileSave(target.c_str());
    if (!save) {
        *failure = Quoted("Sorry, I can't open `%s' for writing.", target);
        return false;
    }
    if (!write(FileSaveStream(save))) {
        AbandonFileSave(save);
        *failure = Quoted("Sorry, I can't write `%s'.", target);
        return false;
    }
    if (!CommitFileSave(save)) {
        *failure = Quoted("Sorry, I can't write `%s'.", target);
        return false;
    }
    return true;
}

std::string ContainerXml() {
    pugi::xml_document document;
    // Added by hand because pugixml's default declaration would not state the encoding.
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node rootfile =
        document.append_child("container").append_child("rootfiles").append_child("rootfile");
    rootfile.append_attribute("full-path") = MXL_SCORE_NAME;
    rootfile.append_attribute("media-type") = "application/vnd.recordare.musicxml+xml";
    std::string text;
    StringSink sink(text);
    document.save(sink, "  ", pugi::format_indent, pugi::encoding_utf8);
    return text;
}

// The 0 tells libzip not to take over the bytes. It reads them only in zip_close, so `bytes` must
// live until then. A source belongs to the archive once added, and is freed here only if adding
// fails.
bool AddBuffer(zip_t* zip, const char* name, const std::string& bytes, bool stored) {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return !stored ||
           zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) == 0;
}

// The archive, built in memory: the mime type first and stored, as readers look for it
// there, then the container and the score, read from `xml`, which the archive closes.
bool BuildArchive(std::FILE* xml, std::string* bytes) {
    // Closes `xml` on every path, directly or through the source that takes it over, so the caller
    // must not.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* archive = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = archive ? zip_open_from_source(archive, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        // A failed open does not take over the source, so it is still ours to free.
        if (archive) zip_source_free(archive);
        std::fclose(xml);
        return false;
    }
    // Closing or discarding the archive gives up its reference to the source. This extra one keeps
    // the finished bytes readable afterwards, and is released on each later path.
    zip_source_keep(archive);
    // Named locals rather than temporaries, as both are read during zip_close.
    const std::string mimeType = MXL_MIME_TYPE;
    const std::string container = ContainerXml();
    bool ok = AddBuffer(zip, "mimetype", mimeType, true) &&
              AddBuffer(zip, "META-INF/container.xml", container, false);
    // Writing left the position at the end of the stream.
    std::rewind(xml);
    zip_source_t* score = zip_source_filep(zip, xml, 0, 0);
    if (!score) std::fclose(xml);
    ok = ok && score;
    // Added even when an earlier entry failed, so that the archive owns the source and zip_discard
    // releases it along with `xml`.
    if (score && zip_file_add(zip, MXL_SCORE_NAME, score, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(score);
        ok = false;
    }
    // A failed zip_close leaves the archive open, so it needs discarding just as an incomplete one
    // does.
    if (!ok || zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(archive);
        return false;
    }
    zip_stat_t stat;
    ok = zip_source_open(archive) == 0;
    if (ok && zip_source_stat(archive, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
        bytes->resize(stat.size);
        // A short read counts as failure, so a truncated archive is never passed on.
        ok = zip_source_read(archive, bytes->data(), stat.size) ==
             static_cast<zip_int64_t>(stat.size);
    } else {
        ok = false;
    }
    zip_source_close(archive);
    zip_source_free(archive);
    return ok;
}

bool CompressedMusicXml(Score* score, const std::string& title, std::string* bytes) {
    std::FILE* xml = std::tmpfile();
    if (!xml) return false;
    FileSink sink(xml);
    WriteMusicXml(score, title, sink);
    // FileSink ignores write errors, so they are caught here; the flush brings out those still
    // waiting in the buffer.
    if (std::fflush(xml) != 0 || std::ferror(xml)) {
        std::fclose(xml);
        return false;
    }
    return BuildArchive(xml, bytes);
}

}  // namespace

std::string MusicXmlText(Score* score, const std::string& title) {
    std::string text;
    StringSink sink(text);
    WriteMusicXml(score, title, sink);
    return text;
}

bool IsMusicXmlFileName(const std::string& name) {
    return HasSuffix(name, ".musicxml") || HasSuffix(name, ".xml") || HasSuffix(name, ".mxl");
}

bool IsCompressedMusicXmlName(const std::string& name) {
    return HasSuffix(name, ".mxl");
}

std::string TitleFromFileName(const std::string& fileName) {
    return std::filesystem::path(fileName).filename();
}

bool ExportScoreToMusicXml(Score* score, const std::string& fileName, const std::string& title,
                           std::string* failure) {
    std::string ignored;
    // Lets the code below write a message without testing for null.
    if (!failure) failure = &ignored;
    failure->clear();
    if (!score || score->staveCount < 1) {
        *failure = "There is no stave to export.";
        return false;
    }
    if (!IsCompressedMusicXmlName(fileName))
        return ReplaceFile(
            fileName,
            [&](std::FILE* file) {
                FileSink sink(file);
                WriteMusicXml(score, title, sink);
                return true;
            },
            failure);
    // The whole archive is built before the target is touched, so a failure here starts no save at
    // all.
    std::string bytes;
    if (!CompressedMusicXml(score, title, &bytes)) {
        *failure = Quoted("Sorry, I can't write `%s'.", fileName);
        return false;
    }
    return ReplaceFile(
        fileName,
        [&](std::FILE* file) {
            return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        },
        failure);
}

}  // namespace vell::notation
