// LibreOffice Impress as the presentation program, over a UNO remote bridge
// to an office process of our own.
#include "platform/uno/impress_program.h"

#include "platform/sys/process_priority.h"
#include "platform/sys/user_dirs.h"
#include "platform/uno/office_process.h"

#include <com/sun/star/animations/XAnimate.hpp>
#include <com/sun/star/animations/XAnimationNodeSupplier.hpp>
#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/DocumentEvent.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/theGlobalEventBroadcaster.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/EventObject.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/presentation/XPresentation2.hpp>
#include <com/sun/star/presentation/XPresentationSupplier.hpp>
#include <com/sun/star/presentation/XSlideShowController.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <cppuhelper/implbase1.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ref.hxx>
#include <rtl/ustring.hxx>

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OString;
using rtl::OUString;

// The failures this layer names itself (the office's own exceptions are
// reported by their type name and message).
constexpr const char* text_not_found = "The presentation program was not found";
constexpr const char* text_not_started = "The presentation program could not be started";
constexpr const char* text_no_answer = "The presentation program did not answer";
constexpr const char* text_not_created = "The presentation program has not been created";
constexpr const char* text_not_loaded = "The presentation could not be opened";
constexpr const char* text_not_presentation = "The file is not a presentation";
constexpr const char* text_show_not_running = "The slide show is not running";
constexpr const char* text_aborted = "The presentation program was ended";

// The office reports a document ready for a show with this event; starting
// the show earlier leaves its full-screen window black for good.
const char* const event_loaded = "OnLoad";
constexpr auto load_event_timeout = std::chrono::seconds(15);
// A show started at once after the load event is still black: the office
// finishes painting the document first.
constexpr auto settle_after_load = std::chrono::milliseconds(500);
constexpr auto show_start_timeout = std::chrono::seconds(15);
// A step asked for right after the show reports running is lost: the show
// takes its first slide's steps only once that slide is set up (measured:
// lost at once, kept after 100 ms and later).
constexpr auto settle_after_start = std::chrono::milliseconds(300);
// The same holds for every slide the show enters: see
// impress_options::slide_entry_time. A step that changes no slide (a click
// animation, the end of the show) is given step_change_timeout.
constexpr auto step_change_timeout = std::chrono::milliseconds(400);
// A step dropped by a busy office is asked for again, this often at most.
constexpr int max_step_attempts = 3;
constexpr auto connect_retry = std::chrono::milliseconds(100);
// terminate() normally returns well within this; a hung office is killed.
constexpr auto quit_call_timeout = std::chrono::seconds(10);
constexpr auto quit_exit_grace = std::chrono::seconds(10);
constexpr auto leftover_grace = std::chrono::seconds(3);
// The office's exit status that asks for a restart (after it set up a new
// user profile).
constexpr int office_restart_status = 81;
constexpr int max_restarts = 2;
// Present on every system of this glibc, whatever locales are installed.
constexpr const char* utf8_character_type = "C.UTF-8";

std::string narrow(const OUString& s) {
    const OString utf8 = OUStringToOString(s, RTL_TEXTENCODING_UTF8);
    return std::string(utf8.getStr(), utf8.getLength());
}

OUString widen(const std::string& s) {
    return OUString(s.data(), static_cast<sal_Int32>(s.size()), RTL_TEXTENCODING_UTF8);
}

// The UNO exception being handled, as an automation_error: its type name
// and its message.
[[noreturn]] void throw_caught_exception(present::open_failure why = present::open_failure::other) {
    const css::uno::Any caught = cppu::getCaughtException();
    css::uno::Exception e;
    caught >>= e;
    throw present::automation_error(narrow(caught.getValueTypeName()), narrow(e.Message), why);
}

// Runs one step of office calls, turning the office's exceptions into
// automation_errors.
template <class F>
decltype(auto) guarded(F&& step) {
    try {
        return step();
    } catch (const css::uno::Exception&) {
        throw_caught_exception();
    }
}

// A file URL for a local path ("" when the path cannot be one).
OUString file_url(const std::string& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    if (ec) return OUString();
    OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(widen(absolute.lexically_normal().string()), url) !=
        osl::FileBase::E_None) {
        return OUString();
    }
    return url;
}

css::beans::PropertyValue property(const char* name, const css::uno::Any& value) {
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// The UNO runtime of this process, made once: the remote bridge needs its
// connector and bridge factory. It lives until the process ends.
Reference<css::uno::XComponentContext> local_context() {
    static std::mutex guard;
    static Reference<css::uno::XComponentContext> context;
    std::lock_guard lock(guard);
    if (!context.is()) {
        // Without the URE bootstrap file the runtime finds no type library
        // and creating the desktop crashes.
        rtl::Bootstrap::set(OUString("URE_BOOTSTRAP"),
                            OUString("vnd.sun.star.pathname:" LM_OFFICE_PROGRAM_DIR "/fundamentalrc"));
        try {
            context = cppu::defaultBootstrap_InitialComponentContext();
        } catch (const css::uno::Exception&) {
            throw_caught_exception();
        }
    }
    return context;
}

// The locale name that decides the character type: LC_ALL, else LC_CTYPE,
// else LANG (empty values do not count), else "C".
std::string character_type_locale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "C";
}

bool is_utf8_locale(const std::string& name) {
    locale_t locale = ::newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (!locale) return false;
    const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    ::freelocale(locale);
    return utf8;
}

}  // namespace

std::vector<std::string> office_environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // The office turns a document's URL into a file name in its locale's
    // character encoding: under "C" (ASCII) a name with any other letter
    // cannot be named at all and the load fails ("type detection failed").
    // File names here are UTF-8, so the office's character type is UTF-8
    // whatever the locale; its language and formats stay the user's.
    const std::string ctype = character_type_locale();
    if (is_utf8_locale(ctype)) return env;
    const char* all = std::getenv("LC_ALL");
    const bool all_set = all && *all;
    std::vector<std::string> kept;
    for (auto& v : env) {
        const std::string name = v.substr(0, v.find('='));
        // LC_ALL would override LC_CTYPE: its value becomes the base (LANG)
        // of every category instead, as it was.
        if (name == "LC_CTYPE" || (all_set && (name == "LANG" || name.rfind("LC_", 0) == 0))) continue;
        kept.push_back(std::move(v));
    }
    if (all_set) kept.push_back(std::string("LANG=") + all);
    kept.push_back(std::string("LC_CTYPE=") + utf8_character_type);
    return kept;
}

namespace {

// A pipe name nobody else uses: two LessonMates, or tests in parallel, each
// reach their own office.
std::string private_pipe_name() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    return "lessonmate-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random() % 1000000);
}

// Notices the end of the remote bridge: the office ended or crashed.
class bridge_watch : public cppu::WeakImplHelper1<css::lang::XEventListener> {
public:
    explicit bridge_watch(std::shared_ptr<std::atomic<bool>> gone) : gone_(std::move(gone)) {}
    void SAL_CALL disposing(const css::lang::EventObject&) override { gone_->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> gone_;
};

// Collects the documents the office reports loaded; called on the bridge's
// threads, waited on by the automation thread.
class load_watch : public cppu::WeakImplHelper1<css::document::XDocumentEventListener> {
public:
    void SAL_CALL documentEventOccured(const css::document::DocumentEvent& event) override {
        if (event.EventName.equalsAscii(event_loaded)) {
            std::lock_guard lock(mutex_);
            loaded_.push_back(event.Source);
            changed_.notify_all();
        }
    }
    void SAL_CALL disposing(const css::lang::EventObject&) override {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

    // Waits until `document` was reported loaded; false on time-out or
    // when the office went away.
    bool wait_loaded(const Reference<css::uno::XInterface>& document, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
                if (*it == document) {
                    loaded_.erase(it);
                    return true;
                }
            }
            return closed_;
        }) && !closed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Reference<css::uno::XInterface>> loaded_;
    bool closed_ = false;
};

// Answers the questions the office asks while it loads a file, as nobody is
// there to answer them: each is declined, as it is without an answerer. A
// question for the file's password, or whether to repair a damaged file,
// is remembered: it tells why the load failed.
class load_questions : public cppu::WeakImplHelper1<css::task::XInteractionHandler> {
public:
    void SAL_CALL handle(const Reference<css::task::XInteractionRequest>& request) override {
        const std::string type = narrow(request->getRequest().getValueTypeName());
        if (type.find("PasswordRequest") != std::string::npos) password_asked = true;
        if (type.find("BrokenPackageRequest") != std::string::npos) repair_asked = true;
        const auto continuations = request->getContinuations();
        for (const auto& continuation : continuations) {
            Reference<css::task::XInteractionAbort> abort(continuation, UNO_QUERY);
            if (abort.is()) {
                abort->select();
                return;
            }
        }
    }

    std::atomic<bool> password_asked{false};
    std::atomic<bool> repair_asked{false};
};

class impress_view final : public present::slide_show_view {
public:
    impress_view(Reference<css::presentation::XSlideShowController> controller,
                 std::chrono::milliseconds slide_entry_time)
        : controller_(std::move(controller)), slide_entry_time_(slide_entry_time) {}

    // Click animations are steps of their own, as the show's own "next"
    // does.
    void next() override { step(true); }
    void previous() override { step(false); }
    int current_slide() override {
        return guarded([&] { return static_cast<int>(controller_->getCurrentSlideIndex()); });
    }
    int slide_count() override {
        return guarded([&] { return static_cast<int>(controller_->getSlideCount()); });
    }

private:
    // The show carries a step out a moment after it was asked, and drops a
    // step that arrives while it is still entering a slide. So a step
    // returns once its slide change showed (or a click animation had its
    // time), and steps asked for in a row each get their turn. On a slide
    // without effects every step changes the slide (but past the first or
    // last one): a step there that changed nothing was dropped, however long
    // the busy office took to enter the slide, and is asked for again.
    void step(bool forward) {
        guarded([&] {
            const sal_Int32 before = controller_->getCurrentSlideIndex();
            for (int attempt = 0; attempt < max_step_attempts; ++attempt) {
                if (forward) {
                    controller_->gotoNextEffect();
                } else {
                    controller_->gotoPreviousEffect();
                }
                const auto until = std::chrono::steady_clock::now() + step_change_timeout;
                while (std::chrono::steady_clock::now() < until) {
                    if (!controller_->isRunning()) return;  // stepped past the end
                    if (controller_->getCurrentSlideIndex() != before) {
                        std::this_thread::sleep_for(slide_entry_time_);
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                const bool at_edge = forward ? before + 1 >= controller_->getSlideCount() : before <= 0;
                if (at_edge || slide_has_effects(controller_->getCurrentSlide())) return;
            }
        });
    }

    // True when the node or any node below it animates something (an
    // effect, a click animation); an empty main sequence animates nothing.
    static bool animates(const Reference<css::animations::XAnimationNode>& node) {
        if (!node.is()) return false;
        if (Reference<css::animations::XAnimate>(node, UNO_QUERY).is()) return true;
        Reference<css::container::XEnumerationAccess> children(node, UNO_QUERY);
        if (!children.is()) return false;
        Reference<css::container::XEnumeration> each = children->createEnumeration();
        while (each.is() && each->hasMoreElements()) {
            if (animates(Reference<css::animations::XAnimationNode>(each->nextElement(), UNO_QUERY))) return true;
        }
        return false;
    }

    // A slide whose effects cannot be read counts as one with effects: its
    // step is not asked for again.
    static bool slide_has_effects(const Reference<css::drawing::XDrawPage>& slide) {
        Reference<css::animations::XAnimationNodeSupplier> supplier(slide, UNO_QUERY);
        return !supplier.is() || animates(supplier->getAnimationNode());
    }

    Reference<css::presentation::XSlideShowController> controller_;
    std::chrono::milliseconds slide_entry_time_;
};

class impress_presentation final : public present::presentation {
public:
    impress_presentation(Reference<css::presentation::XPresentation2> show, std::chrono::milliseconds slide_entry_time)
        : show_(std::move(show)), slide_entry_time_(slide_entry_time) {}

    void run_show(bool with_animation) override {
        guarded([&] {
            Reference<css::beans::XPropertySet> settings(show_, UNO_QUERY_THROW);
            settings->setPropertyValue(OUString("IsFullScreen"), css::uno::Any(true));
            settings->setPropertyValue(OUString("AllowAnimations"), css::uno::Any(with_animation));
            settings->setPropertyValue(OUString("IsAutomatic"), css::uno::Any(false));
            settings->setPropertyValue(OUString("IsEndless"), css::uno::Any(false));
            show_->start();
            // start() returns before the show runs.
            const auto until = std::chrono::steady_clock::now() + show_start_timeout;
            for (;;) {
                auto controller = show_->getController();
                if (controller.is() && controller->isRunning()) {
                    std::this_thread::sleep_for(settle_after_start);
                    return;
                }
                if (std::chrono::steady_clock::now() >= until) {
                    throw present::automation_error(text_show_not_running, "");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }

    std::unique_ptr<present::slide_show_view> show_view() override {
        auto controller = guarded([&] {
            auto c = show_->getController();
            return c.is() && c->isRunning() ? c : Reference<css::presentation::XSlideShowController>();
        });
        if (!controller.is()) throw present::automation_error(text_show_not_running, "");
        return std::make_unique<impress_view>(std::move(controller), slide_entry_time_);
    }

private:
    Reference<css::presentation::XPresentation2> show_;
    std::chrono::milliseconds slide_entry_time_;
};

class impress_program final : public present::presentation_program {
public:
    explicit impress_program(impress_options options) : options_(std::move(options)) {
        if (options_.office_program.empty()) options_.office_program = default_office_program();
        if (options_.profile_folder.empty()) options_.profile_folder = data_folder() + "office-profile/";
    }
    ~impress_program() override { quit(); }

    void create() override {
        quit();
        if (access(options_.office_program.c_str(), X_OK) != 0) {
            throw present::automation_error(text_not_found, options_.office_program);
        }
        const auto context = local_context();
        std::error_code ec;
        std::filesystem::create_directories(options_.profile_folder, ec);
        const OUString profile_url = file_url(options_.profile_folder);
        if (ec || profile_url.isEmpty()) {
            throw present::automation_error(text_not_started, options_.profile_folder);
        }
        const std::string pipe = private_pipe_name();
        const std::string profile_argument = "-env:UserInstallation=" + narrow(profile_url);
        // The profile is ours alone: an office still using it was left
        // behind by a LessonMate that did not end normally, and would hold
        // the profile.
        office_process::end_leftovers(profile_argument, leftover_grace);
        office_args_ = {"--invisible",
                        "--nologo",
                        "--nodefault",
                        "--norestore",
                        "--nolockcheck",
                        profile_argument,
                        "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext"};
        start_office();
        connect(context, pipe);
    }

    bool alive() override { return desktop_.is() && !bridge_gone_->load() && process_.running(); }

    void activate() override {
        guarded([&] {
            auto frame = desktop().getCurrentFrame();
            if (!frame.is()) return;
            Reference<css::awt::XTopWindow> top(frame->getContainerWindow(), UNO_QUERY);
            if (top.is()) top->toFront();
        });
    }

    void hide_windows() override {
        guarded([&] {
            // Windows without a document (the start centre) are the office's
            // own; document windows are left to the shows.
            Reference<css::container::XIndexAccess> frames(desktop().getFrames(), UNO_QUERY_THROW);
            for (sal_Int32 i = 0; i < frames->getCount(); ++i) {
                Reference<css::frame::XFrame> frame(frames->getByIndex(i), UNO_QUERY);
                if (!frame.is()) continue;
                auto controller = frame->getController();
                if (controller.is() && controller->getModel().is()) continue;
                auto window = frame->getContainerWindow();
                if (window.is()) window->setVisible(false);
            }
        });
    }

    std::unique_ptr<present::presentation> open(const std::string& path,
                                                const present::open_options& options) override {
        using present::open_failure;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            throw present::automation_error(text_not_loaded, path, open_failure::missing);
        }
        if (::access(path.c_str(), R_OK) != 0) {
            throw present::automation_error(text_not_loaded, path, open_failure::unreadable);
        }
        const OUString url = file_url(path);
        if (url.isEmpty()) throw present::automation_error(text_not_loaded, path, open_failure::missing);
        const rtl::Reference<load_questions> questions(new load_questions);
        // Why a load the office gave up on failed.
        const auto load_failure = [&] {
            return questions->password_asked ? open_failure::password : open_failure::damaged;
        };
        return guarded([&]() -> std::unique_ptr<present::presentation> {
            // A show cannot run from a hidden document, so "without a window"
            // is a visible document window of one pixel: hidden while it
            // loads, then shrunk before it is shown.
            const css::beans::PropertyValue arg_list[] = {
                property("ReadOnly", css::uno::Any(options.read_only)),
                property("AsTemplate", css::uno::Any(options.untitled)),
                property("Hidden", css::uno::Any(!options.with_window)),
                property("MacroExecutionMode", css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
                property("InteractionHandler",
                         css::uno::Any(Reference<css::task::XInteractionHandler>(questions.get()))),
            };
            const css::uno::Sequence<css::beans::PropertyValue> args(arg_list, std::size(arg_list));
            Reference<css::lang::XComponent> component;
            try {
                component = desktop().loadComponentFromURL(url, OUString("_blank"), 0, args);
            } catch (const css::lang::IllegalArgumentException&) {
                // "type detection failed": no filter knows the file.
                throw_caught_exception(load_failure());
            } catch (const css::io::IOException&) {
                throw_caught_exception(load_failure());
            }
            if (!component.is()) throw present::automation_error(text_not_loaded, path, load_failure());
            Reference<css::presentation::XPresentationSupplier> supplier(component, UNO_QUERY);
            if (!supplier.is()) {
                close_document(component);
                throw present::automation_error(text_not_presentation, path, open_failure::not_presentation);
            }
            opened_.push_back(component);
            Reference<css::frame::XModel> model(component, UNO_QUERY_THROW);
            if (!options.with_window) {
                auto window = model->getCurrentController()->getFrame()->getContainerWindow();
                window->setPosSize(0, 0, 1, 1, css::awt::PosSize::POSSIZE);
                window->setVisible(true);
                Reference<css::awt::XTopWindow> top(window, UNO_QUERY);
                if (top.is()) top->toFront();
                // The office reports the load only once the document has the
                // focus, which a running show would otherwise keep.
                model->getCurrentController()->getFrame()->activate();
                window->setFocus();
            }
            if (!loads_->wait_loaded(Reference<css::uno::XInterface>(model, UNO_QUERY), load_event_timeout)) {
                throw present::automation_error(text_no_answer, path, open_failure::no_answer);
            }
            std::this_thread::sleep_for(settle_after_load);
            Reference<css::presentation::XPresentation2> show(supplier->getPresentation(), UNO_QUERY_THROW);
            return std::make_unique<impress_presentation>(std::move(show), options_.slide_entry_time);
        });
    }

    void quit() override {
        // An office that never answered (a failed or cut-short start) is
        // not asked: it is ended at once.
        const bool connected = desktop_.is();
        if (!connected && !process_.running()) {
            process_.stop(std::chrono::milliseconds(0));
            return;
        }
        // terminate() is a call into the office; one that hangs is ended by
        // killing the office, which makes the call return.
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock lock(m);
            if (!cv.wait_for(lock, quit_call_timeout, [&] { return done; })) process_.kill_now();
        });
        try {
            if (broadcaster_.is()) broadcaster_->removeDocumentEventListener(load_listener());
        } catch (const css::uno::Exception&) {
        }
        // The office does not quit while a show runs: end the shows and
        // close the documents first.
        for (const auto& document : opened_) {
            try {
                Reference<css::presentation::XPresentationSupplier> supplier(document, UNO_QUERY_THROW);
                supplier->getPresentation()->end();
            } catch (const css::uno::Exception&) {
            }
            close_document(document);
        }
        opened_.clear();
        try {
            if (desktop_.is()) desktop_->terminate();
        } catch (const css::uno::Exception&) {
            // An office that is gone or refuses is ended below.
        }
        broadcaster_.clear();
        desktop_.clear();
        if (bridge_.is()) {
            try {
                Reference<css::lang::XComponent>(bridge_, UNO_QUERY_THROW)->dispose();
            } catch (const css::uno::Exception&) {
            }
            bridge_.clear();
        }
        {
            std::lock_guard lock(m);
            done = true;
        }
        cv.notify_all();
        watchdog.join();
        process_.stop(connected ? quit_exit_grace : std::chrono::milliseconds(0));
    }

    void abort() override {
        std::lock_guard lock(abort_mutex_);
        aborted_ = true;
        process_.kill_now();
    }

private:
    css::frame::XDesktop2& desktop() {
        if (!desktop_.is()) throw present::automation_error(text_not_created, "");
        return *desktop_;
    }

    void connect(const Reference<css::uno::XComponentContext>& context, const std::string& pipe) {
        guarded([&] {
            auto connector = css::connection::Connector::create(context);
            const auto until = std::chrono::steady_clock::now() + options_.start_timeout;
            Reference<css::connection::XConnection> connection;
            int restarts = 0;
            while (!connection.is()) {
                if (aborted_) throw present::automation_error(text_aborted, "");
                if (!process_.running()) {
                    // The office asks to be started again after it set up a
                    // new profile (its own launcher would do so).
                    if (process_.exit_status() == office_restart_status && restarts++ < max_restarts) {
                        start_office();
                        continue;
                    }
                    throw present::automation_error(text_not_started, process_.exit_text());
                }
                try {
                    connection = connector->connect(widen("pipe,name=" + pipe));
                } catch (const css::connection::NoConnectException&) {
                    if (std::chrono::steady_clock::now() >= until) {
                        process_.kill_now();
                        throw present::automation_error(text_no_answer, options_.office_program);
                    }
                    std::this_thread::sleep_for(connect_retry);
                }
            }
            bridge_gone_ = std::make_shared<std::atomic<bool>>(false);
            bridge_ = css::bridge::BridgeFactory::create(context)->createBridge(OUString(), OUString("urp"), connection,
                                                                                nullptr);
            Reference<css::lang::XComponent>(bridge_, UNO_QUERY_THROW)
                ->addEventListener(Reference<css::lang::XEventListener>(new bridge_watch(bridge_gone_)));
            Reference<css::uno::XComponentContext> remote(bridge_->getInstance(OUString("StarOffice.ComponentContext")),
                                                          UNO_QUERY_THROW);
            auto desktop = css::frame::Desktop::create(remote);
            loads_ = new load_watch;
            broadcaster_.set(css::frame::theGlobalEventBroadcaster::get(remote), UNO_QUERY_THROW);
            broadcaster_->addDocumentEventListener(load_listener());
            desktop_ = desktop;
        });
    }

    Reference<css::document::XDocumentEventListener> load_listener() const {
        return Reference<css::document::XDocumentEventListener>(loads_.get());
    }

    // Starts the office program itself (not its launcher script, whose
    // launcher would outlive a LessonMate that ends abruptly).
    void start_office() {
        std::lock_guard lock(abort_mutex_);
        if (aborted_) throw present::automation_error(text_aborted, "");
        // The program raised its own priority for the window and the video;
        // the office runs at the one the program was started with.
        const child_setup setup{office_environment(), normal_priority()};
        const std::string failure = process_.start(options_.office_program, office_args_, setup);
        if (!failure.empty()) throw present::automation_error(text_not_started, failure);
    }

    static void close_document(const Reference<css::lang::XComponent>& document) {
        try {
            Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
            if (closeable.is()) {
                closeable->close(true);
            } else {
                document->dispose();
            }
        } catch (const css::uno::Exception&) {
        }
    }

    impress_options options_;
    std::vector<std::string> office_args_;
    office_process process_;
    std::mutex abort_mutex_;
    std::atomic<bool> aborted_{false};
    std::shared_ptr<std::atomic<bool>> bridge_gone_ = std::make_shared<std::atomic<bool>>(false);
    Reference<css::bridge::XBridge> bridge_;
    Reference<css::frame::XDesktop2> desktop_;
    Reference<css::document::XDocumentEventBroadcaster> broadcaster_;
    rtl::Reference<load_watch> loads_;
    // Every document opened, so that quit() can close them.
    std::vector<Reference<css::lang::XComponent>> opened_;
};

}  // namespace

std::unique_ptr<present::presentation_program> make_impress_program(impress_options options) {
    return std::make_unique<impress_program>(std::move(options));
}

bool impress_supported() {
    return true;
}

std::string default_office_program() {
    return LM_OFFICE_PROGRAM_DIR "/soffice.bin";
}

}  // namespace platform
