#pragma once

// Elliott wave counts: the impulse wave (drawing type 25, "elliot_wave_impulse"), six
// points labelled 1-5, and the corrective wave (type 26, "elliot_wave_corrective"), four
// points labelled A-C. The label texts follow the wave size, the degree of the wave from 0
// "Grand Supercycle" to 8 "Subminuette"; until a size is set the labels are empty. The size
// is saved under "object" {"waveSize"}, -1 for a wave whose size was never set.

#include "drawings/labelledpolyline.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class ElliottWave : public LabelledPolyline
{
public:
    // Sizes 0-8 give their row of labels; another size keeps the texts. Repaints unless the
    // size is the current one.
    void setWaveSize(int size);
    int waveSize() const { return m_waveSize; }
    QStringList labelTexts() const;

    QVariantMap toMap(int format) const override;
    bool fromMap(const QVariantMap &map, const TACandles &candles) override;

protected:
    // Impulse (true) or corrective.
    explicit ElliottWave(bool impulse);
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    bool m_impulse;
    int m_waveSize = -1;
};

class ElliottImpulseWave : public ElliottWave
{
public:
    ElliottImpulseWave()
        : ElliottWave(true)
    {
    }
    int drawingType() const override { return drawingtype::ElliottImpulseWave; }
    QString typeKey() const override { return QStringLiteral("elliot_wave_impulse"); }
    int anchorCount() const override { return 6; }
};

class ElliottCorrectiveWave : public ElliottWave
{
public:
    ElliottCorrectiveWave()
        : ElliottWave(false)
    {
    }
    int drawingType() const override { return drawingtype::ElliottCorrectiveWave; }
    QString typeKey() const override { return QStringLiteral("elliot_wave_corrective"); }
    int anchorCount() const override { return 4; }
};

// The degree names of the wave sizes 0-8, as the size question offers them.
QStringList elliottWaveDegrees();

} // namespace drawingobjects
