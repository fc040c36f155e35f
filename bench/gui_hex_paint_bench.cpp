// Time of one full repaint of the hex widget's visible rows, with a small
// and a large buffer: painting reads only the rows on screen, so the two
// should cost about the same. Runs on the offscreen platform unless another
// is set.
//
//   gui_hex_paint_bench [repeats]
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "views/hex_widget.h"

namespace {

// Colours the bytes of one pretend item, the way the viewer's hex pane does.
struct ItemColors : hex::IHexVirtColors {
    std::uint64_t offset = 0, header = 4, content = 0;
    bool QueryByteColors(hex::HEXBYTECOLOR &c) override {
        if (c.offset < offset || c.offset >= offset + header + content) return false;
        c.back = c.offset == offset           ? hex::rgb(255, 0, 0)
                 : c.offset < offset + header ? hex::rgb(0, 255, 0)
                                              : hex::rgb(255, 255, 0);
        c.text = 0;
        return true;
    }
};

double medianMicros(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One widget showing a buffer of the given size, scrolled to its middle with
// an item coloured there and the caret on it.
struct Fixture {
    std::vector<std::byte> data;
    QWidget host;
    hex::HexWidget *widget = nullptr;
    ItemColors colors;
    QImage image;
    std::mt19937_64 random{1};

    explicit Fixture(std::size_t size) : data(size) {
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::byte>(i * 131 + 7);
        host.resize(900, 600);
        widget = static_cast<hex::HexWidget *>(hex::CreateHexCtrl());
        hex::HEXCREATE create;
        create.colors = hex::defaultHexColors(host.palette());
        create.parent = &host;
        create.rect = QRect(0, 0, 900, 600);
        create.id = 1003;
        widget->Create(create);
        host.show();
        colors.offset = size / 2 - 40;
        colors.content = 200;
        hex::HEXBYTES bytes;
        bytes.data = data.data();
        bytes.size = data.size();
        bytes.colors = &colors;
        widget->AttachData(bytes);
        widget->ScrollToOffset(size / 2 - 64, -1);
        widget->PlaceCaret(size / 2, true, false);
        QWidget *vp = widget->viewport();
        image = QImage(vp->size() * vp->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(vp->devicePixelRatio());
    }

    void paint() {
        QPainter p(&image);
        widget->viewport()->render(&p);
    }

    // Microseconds of one repaint where the view stands.
    double timeRepaint() {
        auto t0 = std::chrono::steady_clock::now();
        paint();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
            .count();
    }

    // Microseconds of a scroll to a random offset plus the repaint.
    double timeJump() {
        std::uint64_t to = random() % data.size();
        auto t0 = std::chrono::steady_clock::now();
        widget->ScrollToOffset(to, 0);
        paint();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
            .count();
    }
};

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    Fixture small(1024), large(std::size_t{100} << 20);
    for (int i = 0; i < 50; ++i) small.paint(), large.paint();  // warm caches

    // Alternate the two so that load on the machine hits both alike.
    std::vector<double> smallRepaint, largeRepaint, smallJump, largeJump;
    for (int i = 0; i < repeats; ++i) {
        smallRepaint.push_back(small.timeRepaint());
        largeRepaint.push_back(large.timeRepaint());
        smallJump.push_back(small.timeJump());
        largeJump.push_back(large.timeJump());
    }

    std::printf("hex widget, 900x600, one repaint of the visible rows (median of %d)\n", repeats);
    std::printf("%-8s %6s %14s %22s\n", "data", "rows", "repaint (us)", "scroll+repaint (us)");
    std::printf("%-8s %6d %14.0f %22.0f\n", "1 KB", small.widget->visibleRows(),
                medianMicros(smallRepaint), medianMicros(smallJump));
    std::printf("%-8s %6d %14.0f %22.0f\n", "100 MB", large.widget->visibleRows(),
                medianMicros(largeRepaint), medianMicros(largeJump));
    return 0;
}
