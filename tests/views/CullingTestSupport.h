#pragma once

// Shared by the tests of the culling page, the photo grid and the rubber band: a model over
// temporary stores with a manual runtime, a folder of placeholder photo files, a page shown on
// its own, thumbnails answered by hand, and mouse input through the page's QWindow.

#include "../controls/ControlsTestSupport.h"
#include "../model/ModelTestSupport.h"

#include "Norvane/controls/Appearance.h"
#include "Norvane/window/CullingPage.h"
#include "Norvane/window/PhotoGrid.h"
#include "Norvane/window/PhotoGridThumbnails.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

namespace norvane::culltest {

/// A stand-in for the image loader: records every request and answers only when told.
class FakeThumbnails {
public:
    struct Request {
        std::string path;
        PhotoImageLoader::Completion completion;
        bool cancelled = false;
        bool answered = false;
    };

    /// Answers every request at once, as a memory hit does, with an image of this size.
    std::optional<QSize> answerAtOnce;

    PhotoGridThumbnails::Fetch fetch()
    {
        return [this](const std::string& path, int maxPixelSize,
                   PhotoImageLoader::Completion completion) -> PhotoGridThumbnails::Cancel {
            lastPixelSize = maxPixelSize;
            auto request = std::make_shared<Request>();
            request->path = path;
            request->completion = std::move(completion);
            requests.push_back(request);
            if (answerAtOnce) {
                request->answered = true;
                request->completion(solidImage(answerAtOnce->width(), answerAtOnce->height()));
                return {};
            }
            return [request] {
                if (request->answered || request->cancelled)
                    return;
                // The loader answers a cancelled request with nothing, on the cancelling thread.
                request->cancelled = true;
                request->completion(std::nullopt);
            };
        };
    }

    /// Answers a request (even a cancelled one: a late result) as a worker thread would.
    void answer(const std::shared_ptr<Request>& request, std::optional<Image> image)
    {
        request->answered = true;
        request->completion(std::move(image));
    }

    std::size_t countFor(const std::string& path) const
    {
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
            [&](const auto& request) { return request->path == path; }));
    }

    std::shared_ptr<Request> lastFor(const std::string& path) const
    {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if ((*it)->path == path)
                return *it;
        }
        return nullptr;
    }

    std::vector<std::string> openPaths() const
    {
        std::vector<std::string> paths;
        for (const auto& request : requests) {
            if (!request->cancelled && !request->answered)
                paths.push_back(request->path);
        }
        return paths;
    }

    static Image solidImage(int width, int height, uint8_t grey = 128)
    {
        std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, grey);
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        return Image::fromPixels(width, height, std::move(pixels));
    }

    std::vector<std::shared_ptr<Request>> requests;
    int lastPixelSize = 0;
};

/// A model with an open folder of placeholder photo files, and the page over it.
class CullingTest : public test::ModelTest {
protected:
    ~CullingTest() override
    {
        page.reset();
        model.reset();
        // Work still queued holds the runtime; run it out (it finds the model gone).
        runtime->settle();
        Appearance::apply(AppAppearance::dark);
    }

    /// Opens a folder of `count` photos "p01.jpg" … (the scanner never reads their data).
    std::string openFolder(int count, const std::string& extension = "jpg")
    {
        if (!model)
            makeModel();
        const std::string folder = makeFolder("photos", test::photoFileNames(count, extension));
        open(folder);
        return folder;
    }

    /// The page, shown on its own at `size`, with its lists up to date.
    /// `fetch` replaces the hand-answered thumbnails.
    CullingPage& showPage(QSize size = QSize(1200, 800), PhotoGridThumbnails::Fetch fetch = {})
    {
        if (!model)
            makeModel();
        page = std::make_unique<CullingPage>(
            model.get(), nullptr, fetch ? std::move(fetch) : thumbs.fetch());
        page->resize(size);
        page->show();
        (void)QTest::qWaitForWindowExposed(page.get());
        settle();
        return *page;
    }

    PhotoGrid& grid() { return *page->photoGrid(); }
    QWidget* viewport() { return grid().viewport(); }

    /// Runs the model's queued work and the page's zero timers.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            runtime->settle();
            QCoreApplication::processEvents();
        }
    }

    /// A viewport point inside the tile of a shown photo (its centre).
    QPoint tileCentre(std::size_t index)
    {
        return PhotoCell::tileRect(grid().viewportFrame(index)).center().toPoint();
    }

    QWindow* windowHandle() { return page->window()->windowHandle(); }

    void press(QPoint viewportPoint, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(
            windowHandle(), Qt::LeftButton, modifiers, uitest::inWindow(viewport(), viewportPoint));
    }
    void moveTo(QPoint viewportPoint)
    {
        QTest::mouseMove(windowHandle(), uitest::inWindow(viewport(), viewportPoint));
    }
    void release(QPoint viewportPoint, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseRelease(
            windowHandle(), Qt::LeftButton, modifiers, uitest::inWindow(viewport(), viewportPoint));
    }
    void click(QPoint viewportPoint, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(
            windowHandle(), Qt::LeftButton, modifiers, uitest::inWindow(viewport(), viewportPoint));
    }
    /// A drag through the window: press, a few moves, release.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers atPress = {},
        Qt::KeyboardModifiers atRelease = {})
    {
        press(from, atPress);
        const QPoint step = (to - from) / 4;
        for (int i = 1; i < 4; ++i)
            moveTo(from + step * i);
        moveTo(to);
        release(to, atRelease);
    }

    std::string path(const std::string& name) const { return idOf(name); }

    FakeThumbnails thumbs;
    std::unique_ptr<CullingPage> page;
};

} // namespace norvane::culltest
