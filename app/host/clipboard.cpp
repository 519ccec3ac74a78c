#include "host/clipboard.h"

#include "host/gobject.h"
#include "host/main_loop.h"
#include "image_core/decoded_image.h"
#include "image_core/image_format.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <gtk/gtk.h>
#include <memory>
#include <span>
#include <vector>

namespace lumvexa::host {

namespace {

// A clipboard owner that never answers must not hold the reader forever.
constexpr auto ANSWER_TIMEOUT = std::chrono::seconds(10);

using Answer = Result<std::optional<ClipboardImageData>>;

RgbaImage to_rgba(GdkPixbuf* pixbuf)
{
    GObjectPtr<GdkPixbuf> const with_alpha(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0));
    RgbaImage image;
    image.width = static_cast<uint32_t>(gdk_pixbuf_get_width(with_alpha.get()));
    image.height = static_cast<uint32_t>(gdk_pixbuf_get_height(with_alpha.get()));
    size_t const row = size_t(image.width) * 4;
    auto const stride = static_cast<size_t>(gdk_pixbuf_get_rowstride(with_alpha.get()));
    guchar const* pixels = gdk_pixbuf_read_pixels(with_alpha.get());
    image.pixels.resize(row * image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        std::memcpy(image.pixels.data() + y * row, pixels + y * stride, row);
    return image;
}

bool larger_than_allowed(image_core::DeclaredSize size)
{
    return image_core::over_pixel_limit(size.width, size.height).has_value();
}

// Keeps the size a GdkPixbuf decoder found in the header.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data)
{
    auto& declared = *static_cast<image_core::DeclaredSize*>(data);
    declared = image_core::DeclaredSize { uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0)) };
    // A size of nothing stops the decoder before it allocates the pixels.
    if (larger_than_allowed(declared))
        gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// The pixels GdkPixbuf decodes from `bytes`, never decoded once their header declares an image
// larger than the clipboard allows (then only that size); nothing when it reads no image from them.
std::optional<Answer> decode_with_pixbuf(std::span<guchar const> bytes)
{
    image_core::DeclaredSize declared;
    GObjectPtr<GdkPixbufLoader> const loader(gdk_pixbuf_loader_new());
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &declared);
    bool const written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr);
    bool const closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    if (larger_than_allowed(declared))
        return Answer(std::optional<ClipboardImageData>(RgbaImage { uint32_t(declared.width), uint32_t(declared.height), {} }));
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!pixbuf)
        return std::nullopt;
    return Answer(std::optional<ClipboardImageData>(to_rgba(pixbuf)));
}

// The image in the bytes of an image type: the bytes themselves when their format is one the image
// library reads (it refuses a large image from the header), else what GdkPixbuf decodes. Owners
// such as xclip answer any requested type with their one payload, so the bytes are sniffed.
std::optional<Answer> image_in(std::span<guchar const> bytes)
{
    auto const format = image_core::format_from_signature(bytes);
    if (format && image_core::source_loader(*format))
        return Answer(std::optional<ClipboardImageData>(std::string(reinterpret_cast<char const*>(bytes.data()), bytes.size())));
    return decode_with_pixbuf(bytes);
}

// One read: the targets first, then each offered image type, "image/png" and "image/tiff" first,
// until one gives an image (or, asked for the targets only, an empty answer when they name an
// image). Lives until the last GTK callback has run, which may be after a timed-out reader gave up.
class Read : public std::enable_shared_from_this<Read> {
public:
    explicit Read(bool targets_only = false)
        : m_targets_only(targets_only)
    {
    }

    std::future<Answer> start()
    {
        auto future = m_answer.get_future();
        m_self = shared_from_this();
        gtk_clipboard_request_targets(clipboard(), on_targets, this);
        return future;
    }

private:
    static GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

    void finish(Answer answer)
    {
        m_answer.set_value(std::move(answer));
        m_self.reset(); // may delete this
    }

    void next()
    {
        if (m_plan.empty())
            return finish(std::optional<ClipboardImageData> {});
        GdkAtom const target = m_plan.front();
        m_plan.pop_front();
        gtk_clipboard_request_contents(clipboard(), target, on_contents, this);
    }

    static void on_targets(GtkClipboard*, GdkAtom* atoms, gint count, gpointer data)
    {
        auto* read = static_cast<Read*>(data);
        std::optional<GdkAtom> png;
        std::optional<GdkAtom> tiff;
        std::vector<GdkAtom> others;
        for (gint i = 0; i < count; ++i) {
            GCharPtr const name(gdk_atom_name(atoms[i]));
            std::string_view const type = name.get();
            if (type == "image/png")
                png = atoms[i];
            else if (type == "image/tiff")
                tiff = atoms[i];
            else if (type.starts_with("image/"))
                others.push_back(atoms[i]);
        }
        for (auto const& type : { png, tiff }) {
            if (type)
                read->m_plan.push_back(*type);
        }
        read->m_plan.insert(read->m_plan.end(), others.begin(), others.end());
        if (read->m_targets_only)
            return read->finish(read->m_plan.empty() ? Answer(std::optional<ClipboardImageData> {}) : Answer(std::optional<ClipboardImageData>(std::string())));
        read->next();
    }

    static void on_contents(GtkClipboard*, GtkSelectionData* selection, gpointer data)
    {
        auto* read = static_cast<Read*>(data);
        gint const length = selection ? gtk_selection_data_get_length(selection) : -1;
        guchar const* bytes = selection ? gtk_selection_data_get_data(selection) : nullptr;
        if (length > 0 && bytes) {
            if (auto answer = image_in(std::span(bytes, size_t(length))))
                return read->finish(std::move(*answer));
        }
        read->next();
    }

    std::promise<Answer> m_answer;
    std::shared_ptr<Read> m_self;
    std::deque<GdkAtom> m_plan;
    bool m_targets_only { false };
};

Answer run_read(bool targets_only)
{
    auto const deadline = std::chrono::steady_clock::now() + ANSWER_TIMEOUT;
    if (MainLoop::is_main_thread()) {
        auto answer = std::make_shared<Read>(targets_only)->start();
        // A ticking source wakes the nested iteration so the deadline is seen even when nothing else happens.
        guint const tick = g_timeout_add(
            100, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
        while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready && std::chrono::steady_clock::now() < deadline)
            g_main_context_iteration(nullptr, TRUE);
        g_source_remove(tick);
        if (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return error("The clipboard did not answer");
        return answer.get();
    }
    auto started = std::make_shared<std::promise<std::future<Answer>>>();
    auto handed = started->get_future();
    MainLoop::post([started, targets_only] { started->set_value(std::make_shared<Read>(targets_only)->start()); });
    if (handed.wait_until(deadline) != std::future_status::ready)
        return error("The clipboard did not answer");
    auto answer = handed.get();
    if (answer.wait_until(deadline) != std::future_status::ready)
        return error("The clipboard did not answer");
    return answer.get();
}

} // namespace

GtkClipboardReader::GtkClipboardReader()
{
    g_signal_connect(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "owner-change", G_CALLBACK(on_owner_change), this);
}

GtkClipboardReader::~GtkClipboardReader()
{
    g_signal_handlers_disconnect_by_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), this);
}

void GtkClipboardReader::on_owner_change(void*, void* event, void* self)
{
    // A window of this process owning the clipboard is the application's own write.
    GdkWindow* owner = static_cast<GdkEventOwnerChange*>(event)->owner;
    if (owner && gdk_window_get_window_type(owner) != GDK_WINDOW_FOREIGN)
        return;
    auto* reader = static_cast<GtkClipboardReader*>(self);
    {
        std::lock_guard const lock(reader->m_mutex);
        ++reader->m_change_count;
    }
    reader->m_changed.notify_all();
}

uint64_t GtkClipboardReader::change_count()
{
    std::lock_guard const lock(m_mutex);
    return m_change_count;
}

uint64_t GtkClipboardReader::wait_for_change(uint64_t seen, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout, [&] { return m_change_count != seen; });
    return m_change_count;
}

Result<bool> GtkClipboardReader::offers_image()
{
    auto const answer = TRY(run_read(true));
    return answer.has_value();
}

Result<std::optional<ClipboardImageData>> GtkClipboardReader::read_image()
{
    return run_read(false);
}

} // namespace lumvexa::host
