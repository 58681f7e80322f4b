#pragma once
// The vault's warm-up after start-up: the file-system status of every
// Markdown file of the open vault read once on workers, so the first listing
// and search do not pay for a cold file cache. Nothing of it is kept.
#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <memory>

class HomePageContext;

class HomePageWarmUp : public QObject {
    Q_OBJECT

public:
    explicit HomePageWarmUp(HomePageContext& context, QObject* parent = nullptr);
    ~HomePageWarmUp() override;

    // Stats the files 120 at a time with the event loop handed back for 1 ms
    // in between; a second start while one runs returns at once.
    QCoro::Task<void> runHeavyInit();
    static constexpr qsizetype kHeavyInitSlice = 120;
    bool heavyInitRunning() const { return heavyInitRunning_; }
    // How many slices the warm-ups of this page statted.
    int heavyInitSlices() const { return heavyInitSlices_; }

Q_SIGNALS:
    void heavyInitRunningChanged();

private:
    HomePageContext& context_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool heavyInitRunning_ = false;
    int heavyInitSlices_ = 0;
};
