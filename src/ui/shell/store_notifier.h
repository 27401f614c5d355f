#pragma once

#include <QObject>
#include <cstdint>

namespace korvane {

// Declared, not included: moc cannot parse the standard headers that the store pulls in.
class AppStore;

// Turns the store's listener calls into the Qt signal changed(), so that screens can connect
// their refresh() with themselves as context and disconnect by simply being deleted.
class StoreNotifier : public QObject {
    Q_OBJECT
public:
    explicit StoreNotifier(AppStore& store, QObject* parent = nullptr);
    ~StoreNotifier() override;
    StoreNotifier(const StoreNotifier&) = delete;
    StoreNotifier& operator=(const StoreNotifier&) = delete;

    AppStore& store() const { return store_; }

signals:
    void changed();

private:
    AppStore& store_;
    std::uint64_t listener_ = 0;
};

} // namespace korvane
