// What a running sync tells the rest of the program: the core's status operations. The tray
// application shows them in its windows; corvane-cli on the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace syncing {

// A file named with a message (a file the first sync would delete): the path and its size.
struct cListedFile {
    std::u16string path;
    int64_t bytes = 0;
};

class iStatusSink {
public:
    virtual ~iStatusSink() = default;
    virtual void SyncStarted() = 0;
    virtual void SyncFinished() = 0;
    // An id of 0 leaves that line unchanged.
    virtual void SetStatusIds(unsigned textId, unsigned secondId) = 0;
    // A null text leaves that line unchanged.
    virtual void SetStatus(const char16_t* text, const char16_t* second) = 0;
    virtual void SetProgressMarquee(bool on) = 0;
    virtual void SetProgressRange(int maximum) = 0;
    virtual void SetProgressPos(int position) = 0;
    virtual void ResetProgress() = 0;
    // Shows the last-sync time (0: the stored one). The run stores LastSync itself.
    virtual void SetLastSync(int64_t time) = 0;
    // Modal questions and notices; true when the user chose OK.
    virtual bool ShowMessage(unsigned titleId, unsigned textId, bool okOnly) = 0;
    virtual bool ShowMessageText(unsigned titleId, const char16_t* text, bool okOnly) = 0;
    // The same with a list of files the user may look at before answering (the tray app offers
    // it behind a button); a sink that cannot show one asks the text alone.
    virtual bool ShowMessageWithFiles(unsigned titleId, const char16_t* text,
                                      const std::vector<cListedFile>& files, bool okOnly) {
        (void)files;
        return ShowMessageText(titleId, text, okOnly);
    }
    // The sync sound after a successful sync.
    virtual void PlaySyncSound() {}
};

// Does nothing and answers every question with Cancel.
class cNullStatusSink : public iStatusSink {
public:
    void SyncStarted() override {}
    void SyncFinished() override {}
    void SetStatusIds(unsigned, unsigned) override {}
    void SetStatus(const char16_t*, const char16_t*) override {}
    void SetProgressMarquee(bool) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
    void ResetProgress() override {}
    void SetLastSync(int64_t) override {}
    bool ShowMessage(unsigned, unsigned, bool okOnly) override { return okOnly; }
    bool ShowMessageText(unsigned, const char16_t*, bool okOnly) override { return okOnly; }
};

}  // namespace syncing
