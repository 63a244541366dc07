// deskhost: the application object. Its instance initialisation sets the
// process up (priority, resource folder, system colours), runs the main
// window modally and, when the window has ended, stops every thread that can
// still reach the window or the adapter before either goes away. It returns
// false, so no main loop follows: the program ends when the window does.
// wxWidgets creates and owns the one instance (see main.cpp); UI thread.
#pragma once
#include <string>

#include <wx/app.h>

class single_instance;

class deskhost : public wxApp {
public:
    // Nice value asked for (the high priority class); refusal is ignored.
    static constexpr int kHighPriorityNice = -10;

    deskhost() = default;
    deskhost(const deskhost&) = delete;
    deskhost& operator=(const deskhost&) = delete;

    // A presentation to show once the window is up (the command line's);
    // set before OnInit.
    void set_first_presentation(const std::wstring& path) { first_presentation_ = path; }

    // The session's single-instance guard (owned by main, outlives the
    // window): requests of later starts reach the window while it runs.
    void set_single_instance(single_instance* instance) { instance_ = instance; }

    bool OnInit() override;
    // A failed toolkit check is reported on standard error instead of in a
    // modal box that would stop the classroom's window.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override;

private:
    std::wstring first_presentation_;
    single_instance* instance_ = nullptr;
};

wxDECLARE_APP(deskhost);
