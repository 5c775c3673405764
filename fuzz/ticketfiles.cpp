// A mini order ticket's "*.ticket" file, as a workspace folder someone sent holds it, read the
// way the workspace reader opens one: the file checked, the group "ticket" read into a fresh
// ticket, the group "window" applied to its pane, the ticket painted. No broker is there.
// Promises: whatever the file says, the ticket comes up on a channel its link box offers, in
// a pane no larger than a screen can hold, and paints.

#include <QFile>
#include <QImage>
#include <QSettings>
#include <QWidget>

#include <memory>

#include "core/inifilecheck.h"
#include "core/inisave.h"
#include "fuzzcheck.h"
#include "trading_gui/miniorderticket.h"
#include "widgets/linksymbol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = orvaneFuzzScratchFolder() + QStringLiteral("/input.ticket");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    if (!cxdata::iniFileIsSound(path))
        return 0;
    auto host = std::make_unique<QWidget>();
    auto *ticket = new MiniOrderTicket(nullptr, nullptr, host.get());
    QSettings settings(path, QSettings::IniFormat);
    cxdata::useUtf8Ini(settings);
    ticket->readSettings(settings);
    ticket->readWindowSettings(settings);
    ORVANE_FUZZ_CHECK(ticket->linkSymbol()->channel() >= 0 && ticket->linkSymbol()->channel() <= 4);
    ORVANE_FUZZ_CHECK(host->width() <= 10000 && host->height() <= 10000);

    ticket->resize(320, 240);
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    static_cast<QWidget *>(ticket)->render(&image);
    ORVANE_FUZZ_CHECK(!image.isNull());
    return 0;
}
