<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Velmax</name>
    <message>
        <source>

两种解决办法，任选其一：
1. 给程序加上打开低端口的能力：sudo setcap cap_net_bind_service=+ep %1
2. 放开非特权端口的范围：sudo sysctl net.ipv4.ip_unprivileged_port_start=%2</source>
        <translation>

Two ways to solve it, either one:
1. Let the program open low ports: sudo setcap cap_net_bind_service=+ep %1
2. Widen the range of unprivileged ports: sudo sysctl net.ipv4.ip_unprivileged_port_start=%2</translation>
    </message>
    <message>
        <source>
写寄存器成功
</source>
        <translation>
Register write successful
</translation>
    </message>
    <message>
        <source>
已改存到：</source>
        <translation>
Saved instead to: </translation>
    </message>
    <message>
        <source>                x1(adc)      y1(模拟量)   x2(adc)      y2(模拟量)</source>
        <translation>                x1(adc)      y1(analog)   x2(adc)      y2(analog)</translation>
    </message>
    <message>
        <source>   奇偶校验: </source>
        <translation>   Parity: </translation>
    </message>
    <message>
        <source>  CH1量程 </source>
        <translation>  CH1 range </translation>
    </message>
    <message>
        <source>  CH2量程 </source>
        <translation>  CH2 range </translation>
    </message>
    <message>
        <source>  测量模式 </source>
        <translation>  Mode </translation>
    </message>
    <message>
        <source>  电流量程 </source>
        <translation>  Current range </translation>
    </message>
    <message>
        <source>  采样深度 </source>
        <translation>  Record length </translation>
    </message>
    <message>
        <source> %1点 </source>
        <translation> %1 points </translation>
    </message>
    <message>
        <source> -- 文件信息传送OK</source>
        <translation> -- File information sent OK</translation>
    </message>
    <message>
        <source> --应答超时</source>
        <translation> --Reply timed out</translation>
    </message>
    <message>
        <source> --擦除失败, %lld</source>
        <translation> --Erase failed, %lld</translation>
    </message>
    <message>
        <source> --擦除扇区成功, %lld</source>
        <translation> --Sector erased, %lld</translation>
    </message>
    <message>
        <source> --程序写入异常</source>
        <translation> --Program write error</translation>
    </message>
    <message>
        <source> 不支持波特率 </source>
        <translation> does not support the baud rate </translation>
    </message>
    <message>
        <source> 写入失败：</source>
        <translation> write failed: </translation>
    </message>
    <message>
        <source> 写入超时</source>
        <translation> write timed out</translation>
    </message>
    <message>
        <source> 原始值</source>
        <translation> raw value</translation>
    </message>
    <message>
        <source> 峰值 </source>
        <translation> peak </translation>
    </message>
    <message>
        <source> 峰值 -- --
</source>
        <translation> peak -- --
</translation>
    </message>
    <message>
        <source> 已打开</source>
        <translation> open</translation>
    </message>
    <message>
        <source> 已断开（</source>
        <translation> disconnected (</translation>
    </message>
    <message>
        <source> 未打开</source>
        <translation> not open</translation>
    </message>
    <message>
        <source> 波特率: </source>
        <translation> Baud rate: </translation>
    </message>
    <message>
        <source> 状态</source>
        <translation> state</translation>
    </message>
    <message>
        <source> 线圈</source>
        <translation> coil</translation>
    </message>
    <message>
        <source> 线圈状态</source>
        <translation> coil state</translation>
    </message>
    <message>
        <source> 设置值</source>
        <translation> setting</translation>
    </message>
    <message>
        <source> 输出</source>
        <translation> output</translation>
    </message>
    <message>
        <source>%1 不是波形文件：%2</source>
        <translation>%1 is not a capture file: %2</translation>
    </message>
    <message>
        <source>%1 不是波形文件：文件过大</source>
        <translation>%1 is not a capture file: the file is too large</translation>
    </message>
    <message>
        <source>%1 不是波形文件：没有通道数据</source>
        <translation>%1 is not a capture file: it holds no channel</translation>
    </message>
    <message>
        <source>%1: %2 超出16位寄存器范围 -32768～32767，未写入</source>
        <translation>%1: %2 is outside the 16-bit register range -32768 to 32767; not written</translation>
    </message>
    <message>
        <source>%1: %2 超出16位寄存器范围 0～65535，未发送</source>
        <translation>%1: %2 is outside the 16-bit register range 0 to 65535; not sent</translation>
    </message>
    <message>
        <source>%1: “%2”不是有效的数值，未写入</source>
        <translation>%1: &quot;%2&quot; is not a valid number; not written</translation>
    </message>
    <message>
        <source>%1：%2 超出范围 %3 ～ %4，未输出。</source>
        <translation>%1: %2 is outside the range %3 to %4; nothing output.</translation>
    </message>
    <message>
        <source>%1：“%2”不是有效的整数，未输出。</source>
        <translation>%1: &quot;%2&quot; is not a valid integer; nothing output.</translation>
    </message>
    <message>
        <source>(未选串口)</source>
        <translation>(no serial port chosen)</translation>
    </message>
    <message>
        <source>-USB线已经移除</source>
        <translation>-USB cable removed</translation>
    </message>
    <message>
        <source>0-以太网</source>
        <translation>0-Ethernet</translation>
    </message>
    <message>
        <source>0-无波形</source>
        <translation>0-No waveform</translation>
    </message>
    <message>
        <source>1-正弦波</source>
        <translation>1-Sine</translation>
    </message>
    <message>
        <source>1.传送文件信息</source>
        <translation>1.Sending file information</translation>
    </message>
    <message>
        <source>1.打开文件</source>
        <translation>1.Open file</translation>
    </message>
    <message>
        <source>2-方波</source>
        <translation>2-Square</translation>
    </message>
    <message>
        <source>2.开始擦除Flash</source>
        <translation>2.Erasing flash</translation>
    </message>
    <message>
        <source>2.进入Boot</source>
        <translation>2.Enter boot loader</translation>
    </message>
    <message>
        <source>3-三角波</source>
        <translation>3-Triangle</translation>
    </message>
    <message>
        <source>3.开始下载</source>
        <translation>3.Start download</translation>
    </message>
    <message>
        <source>3.开始传输程序文件...</source>
        <translation>3.Transferring the program file...</translation>
    </message>
    <message>
        <source>4.程序传输完成</source>
        <translation>4.Program transfer complete</translation>
    </message>
    <message>
        <source>5.升级成功，已复位</source>
        <translation>5.Upgrade successful, instrument reset</translation>
    </message>
    <message>
        <source>6.等待USB线移除</source>
        <translation>6.Waiting for the USB cable to be removed</translation>
    </message>
    <message>
        <source>7.等待USB线插上</source>
        <translation>7.Waiting for the USB cable to be plugged in</translation>
    </message>
    <message>
        <source>: 设备拒绝 (exception code </source>
        <translation>: refused by the instrument (exception code </translation>
    </message>
    <message>
        <source>: 设备无应答 (no answer in time)
</source>
        <translation>: no answer from the instrument in time
</translation>
    </message>
    <message>
        <source>ADC 原始读数（寄存器 0x0040 起），校准前的值，即模拟量校准的 x 值</source>
        <translation>Raw ADC readings (registers from 0x0040), before calibration: the x values of the analog calibration</translation>
    </message>
    <message>
        <source>CH%1 峰值 </source>
        <translation>CH%1 peak </translation>
    </message>
    <message>
        <source>CH%1 峰值 --</source>
        <translation>CH%1 peak --</translation>
    </message>
    <message>
        <source>CH%1峰值</source>
        <translation>CH%1 peak</translation>
    </message>
    <message>
        <source>CH1 偏移</source>
        <translation>CH1 offset</translation>
    </message>
    <message>
        <source>CH1电压</source>
        <translation>CH1 (V)</translation>
    </message>
    <message>
        <source>CH1电压(V)</source>
        <translation>CH1 voltage (V)</translation>
    </message>
    <message>
        <source>CH1电压(V) CH2电压(V)</source>
        <translation>CH1 voltage (V) CH2 voltage (V)</translation>
    </message>
    <message>
        <source>CH1电压校准点</source>
        <translation>CH1 voltage calibration point</translation>
    </message>
    <message>
        <source>CH1电压：</source>
        <translation>CH1 voltage:</translation>
    </message>
    <message>
        <source>CH1量程</source>
        <translation>CH1 range</translation>
    </message>
    <message>
        <source>CH1探头</source>
        <translation>CH1 probe</translation>
    </message>
    <message>
        <source>CH2探头</source>
        <translation>CH2 probe</translation>
    </message>
    <message>
        <source>探头：</source>
        <translation>Probe:</translation>
    </message>
    <message>
        <source>  探头 </source>
        <translation>  probes </translation>
    </message>
    <message>
        <source>探头倍率（可输入，如 2.5）：显示和导出的数值为探头端电压，发给仪器的不变</source>
        <translation>Probe factor (may be typed, such as 2.5): values shown and exported are at the probe tip; what is sent to the instrument does not change</translation>
    </message>
    <message>
        <source>CH2 偏移</source>
        <translation>CH2 offset</translation>
    </message>
    <message>
        <source>CH2电压</source>
        <translation>CH2 (V)</translation>
    </message>
    <message>
        <source>CH2电压(V)</source>
        <translation>CH2 voltage (V)</translation>
    </message>
    <message>
        <source>CH2电压校准点</source>
        <translation>CH2 voltage calibration point</translation>
    </message>
    <message>
        <source>CH2电压：</source>
        <translation>CH2 voltage:</translation>
    </message>
    <message>
        <source>CH2量程</source>
        <translation>CH2 range</translation>
    </message>
    <message>
        <source>CPU ID：</source>
        <translation>CPU ID:</translation>
    </message>
    <message>
        <source>Lua小程序</source>
        <translation>Lua programs</translation>
    </message>
    <message>
        <source>Lua打印输出</source>
        <translation>Lua print output</translation>
    </message>
    <message>
        <source>Lua文件路径</source>
        <translation>Lua file path</translation>
    </message>
    <message>
        <source>Lua文件路径：</source>
        <translation>Lua file path:</translation>
    </message>
    <message>
        <source>Lua文本共</source>
        <translation>The Lua text has </translation>
    </message>
    <message>
        <source>Lua程序</source>
        <translation>Lua program</translation>
    </message>
    <message>
        <source>Lua程序正在下载，请等这次下载结束后再试</source>
        <translation>A Lua program is being downloaded; try again when this download has finished</translation>
    </message>
    <message>
        <source>Lua脚本1</source>
        <translation>Lua script 1</translation>
    </message>
    <message>
        <source>Lua脚本2</source>
        <translation>Lua script 2</translation>
    </message>
    <message>
        <source>MAC地址：</source>
        <translation>MAC address:</translation>
    </message>
    <message>
        <source>NTC标定电阻(KΩ)</source>
        <translation>NTC reference resistor (KΩ)</translation>
    </message>
    <message>
        <source>NTC温度</source>
        <translation>NTC (°C)</translation>
    </message>
    <message>
        <source>NTC温度：</source>
        <translation>NTC temperature:</translation>
    </message>
    <message>
        <source>NTC电阻</source>
        <translation>NTC (kΩ)</translation>
    </message>
    <message>
        <source>NTC电阻准点</source>
        <translation>NTC resistance calibration point</translation>
    </message>
    <message>
        <source>NTC电阻：</source>
        <translation>NTC resistance:</translation>
    </message>
    <message>
        <source>Norvane IP地址无效：“</source>
        <translation>Invalid Norvane IP address: &quot;</translation>
    </message>
    <message>
        <source>Norvane IP地址：</source>
        <translation>Norvane IP address:</translation>
    </message>
    <message>
        <source>Norvane多功能开发工具</source>
        <translation>Norvane multifunction development tool</translation>
    </message>
    <message>
        <source>TVCC电压</source>
        <translation>TVCC (V)</translation>
    </message>
    <message>
        <source>TVCC电压(V)</source>
        <translation>TVCC voltage (V)</translation>
    </message>
    <message>
        <source>TVCC电压校准点</source>
        <translation>TVCC voltage calibration point</translation>
    </message>
    <message>
        <source>TVCC电压：</source>
        <translation>TVCC voltage:</translation>
    </message>
    <message>
        <source>TVCC电流</source>
        <translation>TVCC (mA)</translation>
    </message>
    <message>
        <source>TVCC电流(mA)</source>
        <translation>TVCC current (mA)</translation>
    </message>
    <message>
        <source>TVCC电流校准点</source>
        <translation>TVCC current calibration point</translation>
    </message>
    <message>
        <source>TVCC电流：</source>
        <translation>TVCC current:</translation>
    </message>
    <message>
        <source>TVCC输出电压（V）：</source>
        <translation>TVCC output voltage (V):</translation>
    </message>
    <message>
        <source>UDP 777监听端口已关闭</source>
        <translation>UDP listening port 777 closed</translation>
    </message>
    <message>
        <source>UDP 777监听端口已打开</source>
        <translation>UDP listening port 777 open</translation>
    </message>
    <message>
        <source>UDP扫描端口：</source>
        <translation>UDP port:</translation>
    </message>
    <message>
        <source>XY等比例</source>
        <translation>XY equal scales</translation>
    </message>
    <message>
        <source>capture: 停止采集</source>
        <translation>capture: stop acquisition</translation>
    </message>
    <message>
        <source>capture: 启动采集</source>
        <translation>capture: start acquisition</translation>
    </message>
    <message>
        <source>capture: 读取波形</source>
        <translation>capture: read the capture</translation>
    </message>
    <message>
        <source>upgrade: 2.进入Boot</source>
        <translation>upgrade: 2.enter boot loader</translation>
    </message>
    <message>
        <source>usage: velmax-cli LINK [--json] capture [OPTIONS]
Starts acquisition, reads --count captures in a row, stops, and writes each capture
file (CSV, or JSON with --format json).
Values are the window's items; the defaults are the window's start values.
  --rate R             采样频率: 100 200 500 1K ... 1M 2M 5M 10M 20M (1M)
  --depth D            采样深度: 1K 2K 4K 8K 16K (1K)
  --range1 R           CH1量程: ±13.8V ±6.4V ±3.2V ±1.6V ±800mV ±400mV ±200mV
                       ±100mV, the ± may be left out (±13.8V)
  --range2 R           CH2量程, as --range1 (±13.8V)
  --channels C         1 or 1,2: CH1 is always on; CH2 is enabled and written when
                       listed (1,2)
  --trigger-mode M     触发模式: 自动触发|auto 普通触发|normal 单次触发|single (auto)
  --trigger-channel C  触发通道: CH1 CH2 (CH1)
  --trigger-edge E     触发边沿: 下降沿|falling 上升沿|rising (falling)
  --trigger-level N    触发电压 bar position 0-65535 (32767)
  --trigger-position N 触发位置 0-100 % (50)
  --mode M             测量模式: 示波器|scope 高侧电流|current 低速多通道|multichannel (示波器)
  --current-range R    电流量程 of the high-side current mode: 120mA 1.2A (120mA)
  -o FILE              write the file there (atomically); standard output without it;
                       exit status 6 when it cannot be written
  --count N            N captures in a row (1-10000, 1): with -o FILE each its own
                       file, numbered before the suffix (run.csv: run-1.csv,
                       run-2.csv, ...); on standard output CSV as one table (one
                       header, a first column &quot;capture&quot; numbered from 1), JSON
                       and --json as JSON Lines (one object a line)
  --format F           csv or json (csv): JSON holds what the comment lines say and
                       one list per CSV column, under the column's name
  --measure            print the measurements of each written channel
  --probe1 F, --probe2 F  the probe factor of CH1, CH2 (1, 10, 100 or typed, 1): the
                       values written and measured are multiplied by it, the file
                       says so (&quot;# probes: ch1 x10, ch2 x1&quot;); nothing sent changes
  --timeout MS         how long to wait for the capture (10000)
</source>
        <translation>usage: velmax-cli LINK [--json] capture [OPTIONS]
Starts acquisition, reads --count captures in a row, stops, and writes each capture
file (CSV, or JSON with --format json).
Values are the window's items; the defaults are the window's start values.
  --rate R             sample rate: 100 200 500 1K ... 1M 2M 5M 10M 20M (1M)
  --depth D            record length: 1K 2K 4K 8K 16K (1K)
  --range1 R           CH1 range: ±13.8V ±6.4V ±3.2V ±1.6V ±800mV ±400mV ±200mV
                       ±100mV, the ± may be left out (±13.8V)
  --range2 R           CH2 range, as --range1 (±13.8V)
  --channels C         1 or 1,2: CH1 is always on; CH2 is enabled and written when
                       listed (1,2)
  --trigger-mode M     trigger mode: auto normal single (auto)
  --trigger-channel C  trigger source: CH1 CH2 (CH1)
  --trigger-edge E     trigger edge: falling rising (falling)
  --trigger-level N    trigger level, bar position 0-65535 (32767)
  --trigger-position N trigger position 0-100 % (50)
  --mode M             measuring mode: scope current multichannel (scope)
  --current-range R    current range of the high-side current mode: 120mA 1.2A (120mA)
  -o FILE              write the file there (atomically); standard output without it;
                       exit status 6 when it cannot be written
  --count N            N captures in a row (1-10000, 1): with -o FILE each its own
                       file, numbered before the suffix (run.csv: run-1.csv,
                       run-2.csv, ...); on standard output CSV as one table (one
                       header, a first column &quot;capture&quot; numbered from 1), JSON
                       and --json as JSON Lines (one object a line)
  --format F           csv or json (csv): JSON holds what the comment lines say and
                       one list per CSV column, under the column's name
  --measure            print the measurements of each written channel
  --probe1 F, --probe2 F  the probe factor of CH1, CH2 (1, 10, 100 or typed, 1): the
                       values written and measured are multiplied by it, the file
                       says so (&quot;# probes: ch1 x10, ch2 x1&quot;); nothing sent changes
  --timeout MS         how long to wait for the capture (10000)
</translation>
    </message>
    <message>
        <source>usage: velmax-cli LINK [--json] capture [OPTIONS]
Starts acquisition, reads one capture, stops, and writes the capture file (CSV).
Values are the window's items; the defaults are the window's start values.
  --rate R             采样频率: 100 200 500 1K ... 1M 2M 5M 10M 20M (1M)
  --depth D            采样深度: 1K 2K 4K 8K 16K (1K)
  --range1 R           CH1量程: ±13.8V ±6.4V ±3.2V ±1.6V ±800mV ±400mV ±200mV
                       ±100mV, the ± may be left out (±13.8V)
  --range2 R           CH2量程, as --range1 (±13.8V)
  --channels C         1 or 1,2: CH1 is always on; CH2 is enabled and written when
                       listed (1,2)
  --trigger-mode M     触发模式: 自动触发|auto 普通触发|normal 单次触发|single (auto)
  --trigger-channel C  触发通道: CH1 CH2 (CH1)
  --trigger-edge E     触发边沿: 下降沿|falling 上升沿|rising (falling)
  --trigger-level N    触发电压 bar position 0-65535 (32767)
  --trigger-position N 触发位置 0-100 % (50)
  --mode M             测量模式: 示波器 高侧电流 低速多通道 (示波器)
  --current-range R    电流量程 of the high-side current mode: 120mA 1.2A (120mA)
  -o FILE              write the file there (atomically); standard output without it;
                       exit status 6 when it cannot be written
  --measure            print the measurements of each written channel
  --timeout MS         how long to wait for the capture (10000)
</source>
        <translation>usage: velmax-cli LINK [--json] capture [OPTIONS]
Starts acquisition, reads one capture, stops, and writes the capture file (CSV).
Values are the window's items; the defaults are the window's start values.
  --rate R             sample rate: 100 200 500 1K ... 1M 2M 5M 10M 20M (1M)
  --depth D            record length: 1K 2K 4K 8K 16K (1K)
  --range1 R           CH1 range: ±13.8V ±6.4V ±3.2V ±1.6V ±800mV ±400mV ±200mV
                       ±100mV, the ± may be left out (±13.8V)
  --range2 R           CH2 range, as --range1 (±13.8V)
  --channels C         1 or 1,2: CH1 is always on; CH2 is enabled and written when
                       listed (1,2)
  --trigger-mode M     trigger mode: auto normal single (auto)
  --trigger-channel C  trigger source: CH1 CH2 (CH1)
  --trigger-edge E     trigger edge: falling rising (falling)
  --trigger-level N    trigger level, bar position 0-65535 (32767)
  --trigger-position N trigger position 0-100 % (50)
  --mode M             measuring mode: 示波器 (oscilloscope) 高侧电流 (high-side
                       current) 低速多通道 (low-speed multichannel) (示波器)
  --current-range R    current range of the high-side current mode: 120mA 1.2A (120mA)
  -o FILE              write the file there (atomically); standard output without it;
                       exit status 6 when it cannot be written
  --measure            print the measurements of each written channel
  --timeout MS         how long to wait for the capture (10000)
</translation>
    </message>
    <message>
        <source>usage: velmax-cli LINK [--json] spectrum [OPTIONS]
Takes captures as capture does (the same options; -o writes the last one's CSV) and
prints the peak of each written channel's spectrum: &quot;CH1 峰值 1.000kHz 3.01dBV&quot;. The
level is the RMS of the tone; with --json also every bin's level (bins 0 to rate / 2).
  --count N            average the power of N captures in a row (1)
  --window W           rectangular hann hamming blackman-harris flattop (hann)
  --unit U             dBV V (dBV)
</source>
        <translation>usage: velmax-cli LINK [--json] spectrum [OPTIONS]
Takes captures as capture does (the same options; -o writes the last one's CSV) and
prints the peak of each written channel's spectrum: &quot;CH1 peak 1.000kHz 3.01dBV&quot;. The
level is the RMS of the tone; with --json also every bin's level (bins 0 to rate / 2).
  --count N            average the power of N captures in a row (1)
  --window W           rectangular hann hamming blackman-harris flattop (hann)
  --unit U             dBV V (dBV)
</translation>
    </message>
    <message>
        <source>usage: velmax-cli LINK [--json] status
Reads the status block once: the eight readouts of &quot;实时测量&quot; with their units, and
per line D0 to D9 the two state bits of the status words 0x0008 (X) and 0x000A (Y).
</source>
        <translation>usage: velmax-cli LINK [--json] status
Reads the status block once: the eight live readouts with their units, and
per line D0 to D9 the two state bits of the status words 0x0008 (X) and 0x000A (Y).
</translation>
    </message>
    <message>
        <source>usage: velmax-cli LINK output generator [--type T] [--vpp MV] [--offset MV] [--freq HZ]
                                        [--duty PERCENT]
       velmax-cli LINK output voltage MV | current UA | off
  generator   starts the waveform generator (&quot;开始输出&quot;): --type 0-3 or its item
              (0-无波形 1-正弦波 2-方波 3-三角波, default 1), --vpp 10000, --offset 0,
              --freq 1000, --duty 50
  voltage MV  DC voltage output in mV (-32768 to 32767)
  current UA  DC current output in uA (0 to 65535)
  off         stops the generator (&quot;停止输出&quot;)
</source>
        <translation>usage: velmax-cli LINK output generator [--type T] [--vpp MV] [--offset MV] [--freq HZ]
                                        [--duty PERCENT]
       velmax-cli LINK output voltage MV | current UA | off
  generator   starts the waveform generator (&quot;Start output&quot;): --type 0-3
              (0 no waveform, 1 sine, 2 square, 3 triangle; default 1), --vpp 10000,
              --offset 0, --freq 1000, --duty 50
  voltage MV  DC voltage output in mV (-32768 to 32767)
  current UA  DC current output in uA (0 to 65535)
  off         stops the generator (&quot;Stop output&quot;)
</translation>
    </message>
    <message>
        <source>velmax-cli: search: 设备无应答 (no instrument answered)
</source>
        <translation>velmax-cli: search: no answer (no instrument answered)
</translation>
    </message>
    <message>
        <source>“%1”不是有效的整数</source>
        <translation>&quot;%1&quot; is not a valid integer</translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
    <message>
        <source>上升沿</source>
        <translation>Rising</translation>
    </message>
    <message>
        <source>下载Lua程序</source>
        <translation>Download Lua program</translation>
    </message>
    <message>
        <source>下载成功</source>
        <translation>Download successful</translation>
    </message>
    <message>
        <source>下降沿</source>
        <translation>Falling</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>个数据包</source>
        <translation> datagrams</translation>
    </message>
    <message>
        <source>串口 </source>
        <translation>Serial port </translation>
    </message>
    <message>
        <source>串口已断开：</source>
        <translation>Serial port disconnected: </translation>
    </message>
    <message>
        <source>串口已重新打开：</source>
        <translation>Serial port reopened: </translation>
    </message>
    <message>
        <source>串口未找到：</source>
        <translation>Serial port not found: </translation>
    </message>
    <message>
        <source>串口状态</source>
        <translation>Serial port status</translation>
    </message>
    <message>
        <source>串口设置</source>
        <translation>Serial port settings</translation>
    </message>
    <message>
        <source>交流耦合（启动采集、改变触发或测量模式时恢复为直流）</source>
        <translation>AC coupling (back to DC at a start, a trigger change or a mode change)</translation>
    </message>
    <message>
        <source>以太网 </source>
        <translation>Ethernet </translation>
    </message>
    <message>
        <source>以太网和WiFi搜索</source>
        <translation>Ethernet and WiFi search</translation>
    </message>
    <message>
        <source>低电平 = 直流偏移(mV) - 幅度Vpp(mV)/2</source>
        <translation>Low level = DC offset (mV) - amplitude Vpp (mV)/2</translation>
    </message>
    <message>
        <source>低速多通道</source>
        <translation>Low-speed multichannel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>保存为参考</source>
        <translation>Save as reference</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>信号输出</source>
        <translation>Outputs</translation>
    </message>
    <message>
        <source>修改IP参数</source>
        <translation>Change IP settings</translation>
    </message>
    <message>
        <source>停止输出</source>
        <translation>Stop output</translation>
    </message>
    <message>
        <source>停止采集</source>
        <translation>Stop acquisition</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>光标</source>
        <translation>Cursors</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>关闭校准</source>
        <translation>Close calibration</translation>
    </message>
    <message>
        <source>写保持寄存器 0x0140 + n（勾选：1）</source>
        <translation>Writes holding register 0x0140 + n (ticked: 1)</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>写入成功. 06H指令, 寄存器0x%04X = 0x%04X</source>
        <translation>Written. Function 06H, register 0x%04X = 0x%04X</translation>
    </message>
    <message>
        <source>写入成功. 10H指令, 寄存器0x%04X</source>
        <translation>Written. Function 10H, register 0x%04X</translation>
    </message>
    <message>
        <source>写寄存器成功</source>
        <translation>Register write successful</translation>
    </message>
    <message>
        <source>分析数据异常</source>
        <translation>Reply could not be decoded</translation>
    </message>
    <message>
        <source>切换线圈 n</source>
        <translation>Toggles coil n</translation>
    </message>
    <message>
        <source>初始化校准参数</source>
        <translation>Initialise calibration</translation>
    </message>
    <message>
        <source>初始化校准参数会用理论计算值覆盖仪器中的全部校准参数，初始化后需要重新进行模拟量校准，否则误差很大。
确定要初始化校准参数吗？</source>
        <translation>Initialising overwrites every calibration parameter of the instrument with the theoretical values; afterwards the analog inputs must be calibrated again, or the errors will be large.
Initialise the calibration parameters?</translation>
    </message>
    <message>
        <source>初始化话后需要重新进行模拟量校准，否则误差很大</source>
        <translation>After initialising, calibrate the analog inputs again, or the errors will be large</translation>
    </message>
    <message>
        <source>升级固件，需要选择USB通信接口</source>
        <translation>A firmware upgrade needs the USB interface</translation>
    </message>
    <message>
        <source>升级已终止</source>
        <translation>Upgrade stopped</translation>
    </message>
    <message>
        <source>升级状态</source>
        <translation>Upgrade status</translation>
    </message>
    <message>
        <source>升级耗时</source>
        <translation>Upgrade time</translation>
    </message>
    <message>
        <source>升级进度</source>
        <translation>Upgrade progress</translation>
    </message>
    <message>
        <source>单击后在图上点击放置；键盘：回车或空格选中，方向键移动（Shift 加大步长），回车确定</source>
        <translation>Click, then click on the chart to place it; keyboard: Enter or Space arms, the arrow keys move (larger steps with Shift), Enter fixes</translation>
    </message>
    <message>
        <source>单次触发</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>占空比</source>
        <translation>Duty cycle</translation>
    </message>
    <message>
        <source>占空比：</source>
        <translation>Duty cycle:</translation>
    </message>
    <message>
        <source>原始值</source>
        <translation>Raw</translation>
    </message>
    <message>
        <source>原始大小</source>
        <translation>Original size</translation>
    </message>
    <message>
        <source>参考</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>参考波形</source>
        <translation>Reference traces</translation>
    </message>
    <message>
        <source>另一个Velmax（进程 %1）已在使用此处的设置：%2
本窗口关闭时不保存设置，以免覆盖它的设置。
若确实没有其他Velmax在运行，请删除 %3 后重新启动。</source>
        <translation>Another Velmax (process %1) is using the settings here: %2
This window will not save its settings when it closes, so as not to overwrite them.
If no other Velmax is running, delete %3 and start again.</translation>
    </message>
    <message>
        <source>同步时钟</source>
        <translation>Sync clock</translation>
    </message>
    <message>
        <source>同步时钟 </source>
        <translation>Sync clock </translation>
    </message>
    <message>
        <source>同步时钟结果</source>
        <translation>Clock sync result</translation>
    </message>
    <message>
        <source>启动时恢复上次的设置</source>
        <translation>Restore the last setup at start</translation>
    </message>
    <message>
        <source>启动本机的虚拟仪器 norvane-sim，并经 127.0.0.1 (UDP) 连接它</source>
        <translation>Starts the virtual instrument norvane-sim on this computer and connects to it over 127.0.0.1 (UDP)</translation>
    </message>
    <message>
        <source>启动采集</source>
        <translation>Start acquisition</translation>
    </message>
    <message>
        <source>周期</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>Firmware upgrade</translation>
    </message>
    <message>
        <source>图片保存失败：%1</source>
        <translation>The picture could not be saved: %1</translation>
    </message>
    <message>
        <source>图片已保存到 %1</source>
        <translation>Picture saved to %1</translation>
    </message>
    <message>
        <source>图片生成失败</source>
        <translation>The picture could not be made</translation>
    </message>
    <message>
        <source>填充到编辑框</source>
        <translation>Fill in the boxes</translation>
    </message>
    <message>
        <source>复位CPU</source>
        <translation>Reset CPU</translation>
    </message>
    <message>
        <source>复位失败</source>
        <translation>Reset failed</translation>
    </message>
    <message>
        <source>复制X1档位的校准参数到其他档位</source>
        <translation>Copy the calibration of range X1 to the other ranges</translation>
    </message>
    <message>
        <source>复制到其他量程</source>
        <translation>Copy to the other ranges</translation>
    </message>
    <message>
        <source>奇偶校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>奇偶校验：</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>套接字错误</source>
        <translation>socket error</translation>
    </message>
    <message>
        <source>子网掩码格式错误</source>
        <translation>Invalid subnet mask</translation>
    </message>
    <message>
        <source>子网掩码：</source>
        <translation>Subnet mask:</translation>
    </message>
    <message>
        <source>字节的上限，未发送</source>
        <translation> bytes; not sent</translation>
    </message>
    <message>
        <source>字节，超过</source>
        <translation> bytes, more than the limit of </translation>
    </message>
    <message>
        <source>实时测量</source>
        <translation>Live readings</translation>
    </message>
    <message>
        <source>实测电压(V)</source>
        <translation>Measured voltage (V)</translation>
    </message>
    <message>
        <source>实测电压（mV)</source>
        <translation>Measured voltage (mV)</translation>
    </message>
    <message>
        <source>实测电流 (uA)</source>
        <translation>Measured current (uA)</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export data</translation>
    </message>
    <message>
        <source>峰峰值</source>
        <translation>Peak-to-peak</translation>
    </message>
    <message>
        <source>工具栏</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>差    值</source>
        <translation>Difference</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>已扫描到: </source>
        <translation>Found: </translation>
    </message>
    <message>
        <source>已连接虚拟仪器 127.0.0.1:%1 (UDP)</source>
        <translation>Connected to the virtual instrument at 127.0.0.1:%1 (UDP)</translation>
    </message>
    <message>
        <source>布莱克曼-哈里斯</source>
        <translation>Blackman-Harris</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>幅度</source>
        <translation>Magnitude</translation>
    </message>
    <message>
        <source>幅度Vpp(mV)：</source>
        <translation>Amplitude Vpp (mV):</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>平均次数</source>
        <translation>Averages</translation>
    </message>
    <message>
        <source>平顶</source>
        <translation>Flat top</translation>
    </message>
    <message>
        <source>广播地址</source>
        <translation>Broadcast address</translation>
    </message>
    <message>
        <source>广播地址无效：“</source>
        <translation>Invalid broadcast address: &quot;</translation>
    </message>
    <message>
        <source>广播地址格式错误</source>
        <translation>Invalid broadcast address</translation>
    </message>
    <message>
        <source>开始自动搜索Norvane...</source>
        <translation>Searching for Norvane instruments...</translation>
    </message>
    <message>
        <source>开始输出</source>
        <translation>Start output</translation>
    </message>
    <message>
        <source>开源网址</source>
        <translation>Source code</translation>
    </message>
    <message>
        <source>当前串口已关闭:</source>
        <translation>Serial port closed: </translation>
    </message>
    <message>
        <source>当前串口已打开:</source>
        <translation>Serial port open: </translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>打印数据过多，已丢弃</source>
        <translation>Too many prints; dropped </translation>
    </message>
    <message>
        <source>打印文本自动换行</source>
        <translation>Wrap printed text</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>打开 UDP 监听端口%1</source>
        <translation>Open UDP listening port %1</translation>
    </message>
    <message>
        <source>打开 UDP 监听端口777</source>
        <translation>Open UDP listening port 777</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>打开校准</source>
        <translation>Open calibration</translation>
    </message>
    <message>
        <source>打开波形</source>
        <translation>Open capture</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>执行UserCmd异常</source>
        <translation>UserCmd failed</translation>
    </message>
    <message>
        <source>执行前清屏</source>
        <translation>Clear before running</translation>
    </message>
    <message>
        <source>执行异常 0x%X</source>
        <translation>Refused, exception 0x%X</translation>
    </message>
    <message>
        <source>执行脚本1</source>
        <translation>Run script 1</translation>
    </message>
    <message>
        <source>执行脚本2</source>
        <translation>Run script 2</translation>
    </message>
    <message>
        <source>扫描结果</source>
        <translation>Search result</translation>
    </message>
    <message>
        <source>批量自动升级</source>
        <translation>Batch automatic upgrade</translation>
    </message>
    <message>
        <source>找不到虚拟仪器 norvane-sim（应在本程序旁或 PATH 中）</source>
        <translation>The virtual instrument norvane-sim was not found (beside this program or on PATH)</translation>
    </message>
    <message>
        <source>挂断</source>
        <translation>hung up</translation>
    </message>
    <message>
        <source>指针位置：</source>
        <translation>Pointer:</translation>
    </message>
    <message>
        <source>按照理论计算值填充校准参数</source>
        <translation>Fill the calibration with the theoretical values</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>提示 </source>
        <translation>Note </translation>
    </message>
    <message>
        <source>搜索到的设备</source>
        <translation>Instruments found</translation>
    </message>
    <message>
        <source>搜索设备</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>操作说明</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>收到的应答过多，已丢弃%1条待显示的消息</source>
        <translation>Too many replies received; dropped %1 messages waiting to be shown</translation>
    </message>
    <message>
        <source>数据已导出到 %1</source>
        <translation>Data exported to %1</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>文件保存失败：%1</source>
        <translation>The file could not be saved: %1</translation>
    </message>
    <message>
        <source>文件大小：%zu字节，CRC-32：%08X</source>
        <translation>File size: %zu bytes, CRC-32: %08X</translation>
    </message>
    <message>
        <source>文件打开失败</source>
        <translation>The file could not be opened</translation>
    </message>
    <message>
        <source>文件过大</source>
        <translation>The file is too large</translation>
    </message>
    <message>
        <source>文件过大(&gt;32K)</source>
        <translation>The file is too large (&gt;32K)</translation>
    </message>
    <message>
        <source>方波/正弦/三角</source>
        <translation>Square/sine/triangle</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>无法打开UDP监听端口%1：%2（%3）。</source>
        <translation>Cannot open UDP listening port %1: %2 (%3).</translation>
    </message>
    <message>
        <source>无法打开串口 </source>
        <translation>Cannot open serial port </translation>
    </message>
    <message>
        <source>无法打开文件 %1：%2</source>
        <translation>Cannot open the file %1: %2</translation>
    </message>
    <message>
        <source>无法打开波形文件 %1：%2</source>
        <translation>Cannot open the capture file %1: %2</translation>
    </message>
    <message>
        <source>无法打开设置文件 %1：%2</source>
        <translation>Cannot open the setup file %1: %2</translation>
    </message>
    <message>
        <source>无法打开设置文件 %1：the file is too large for a setup file</source>
        <translation>Cannot open the setup file %1: the file is too large for a setup file</translation>
    </message>
    <message>
        <source>无法设置串口 </source>
        <translation>Cannot set up serial port </translation>
    </message>
    <message>
        <source>无法读取</source>
        <translation>cannot be read</translation>
    </message>
    <message>
        <source>无限（循环输出）</source>
        <translation>Endless (repeat)</translation>
    </message>
    <message>
        <source>时间自适应</source>
        <translation>Fit time</translation>
    </message>
    <message>
        <source>时间轴显示整个波形（图表上双击或按 Home 键同样）</source>
        <translation>Fit the time axis to the whole capture (or double-click the chart, or press Home)</translation>
    </message>
    <message>
        <source>是文件夹，不是文件</source>
        <translation>is a folder, not a file</translation>
    </message>
    <message>
        <source>显示按钮水平滚动条</source>
        <translation>Display buttons horizontal scroll bar</translation>
    </message>
    <message>
        <source>显示按钮滚动条</source>
        <translation>Display buttons scroll bar</translation>
    </message>
    <message>
        <source>普通触发</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>有效值</source>
        <translation>RMS</translation>
    </message>
    <message>
        <source>未找到USB串口：可用 帮助 → 连接虚拟仪器</source>
        <translation>No USB serial port found: try Help → Connect virtual instrument</translation>
    </message>
    <message>
        <source>未选通信接口</source>
        <translation>No interface chosen</translation>
    </message>
    <message>
        <source>未采集：链路未打开</source>
        <translation>Not acquiring: the link is closed</translation>
    </message>
    <message>
        <source>本机IP地址格式错误</source>
        <translation>Invalid local IP address</translation>
    </message>
    <message>
        <source>本机IP地址：</source>
        <translation>Local IP address:</translation>
    </message>
    <message>
        <source>本机端口号格式错误</source>
        <translation>Invalid local port</translation>
    </message>
    <message>
        <source>本机端口号：</source>
        <translation>Local port:</translation>
    </message>
    <message>
        <source>标记</source>
        <translation>Marker</translation>
    </message>
    <message>
        <source>校准DAC(0-4095)输出电压</source>
        <translation>Calibrate the DAC (0-4095) output voltage</translation>
    </message>
    <message>
        <source>校准DAC（0-4095）输出电流</source>
        <translation>Calibrate the DAC (0-4095) output current</translation>
    </message>
    <message>
        <source>校准TVCC设置（0-127）电压</source>
        <translation>Calibrate the TVCC setting (0-127) voltage</translation>
    </message>
    <message>
        <source>校准日志</source>
        <translation>Calibration log</translation>
    </message>
    <message>
        <source>校准点1</source>
        <translation>Point 1</translation>
    </message>
    <message>
        <source>校准点2</source>
        <translation>Point 2</translation>
    </message>
    <message>
        <source>校准点3</source>
        <translation>Point 3</translation>
    </message>
    <message>
        <source>校准点4</source>
        <translation>Point 4</translation>
    </message>
    <message>
        <source>模拟量校准</source>
        <translation>Analog calibration</translation>
    </message>
    <message>
        <source>汉宁</source>
        <translation>Hann</translation>
    </message>
    <message>
        <source>汉明</source>
        <translation>Hamming</translation>
    </message>
    <message>
        <source>没有可作为参考的波形，请先采集</source>
        <translation>No capture to keep as a reference; acquire one first</translation>
    </message>
    <message>
        <source>没有可导出的波形，请先采集</source>
        <translation>No capture to export; acquire one first</translation>
    </message>
    <message>
        <source>没有权限：Linux上1024以下的端口只有特权程序才能打开</source>
        <translation>No permission: on Linux only privileged programs may open ports below 1024</translation>
    </message>
    <message>
        <source>没有访问权限。请把当前用户加入 dialout 组（sudo usermod -aG dialout $USER），然后重新登录。</source>
        <translation>Access denied. Add the current user to the dialout group (sudo usermod -aG dialout $USER), then log in again.</translation>
    </message>
    <message>
        <source>波形</source>
        <translation>Waveform</translation>
    </message>
    <message>
        <source>波形 + XY</source>
        <translation>Waveform + XY</translation>
    </message>
    <message>
        <source>波形 + 频谱（下方）</source>
        <translation>Waveform + spectrum (below)</translation>
    </message>
    <message>
        <source>波形 + 频谱（右侧）</source>
        <translation>Waveform + spectrum (right)</translation>
    </message>
    <message>
        <source>波形个数：</source>
        <translation>Waveform count:</translation>
    </message>
    <message>
        <source>波形文件 %1（未读取仪器）</source>
        <translation>Capture file %1 (the instrument is not being read)</translation>
    </message>
    <message>
        <source>波形类型：</source>
        <translation>Waveform type:</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>注释</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>测量模式：</source>
        <translation>Measuring mode:</translation>
    </message>
    <message>
        <source>测量范围：T1与T2之间</source>
        <translation>Measured: between T1 and T2</translation>
    </message>
    <message>
        <source>测量范围：整个波形</source>
        <translation>Measured: the whole capture</translation>
    </message>
    <message>
        <source>测量记录</source>
        <translation>Readout log</translation>
    </message>
    <message>
        <source>清屏</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>清空校准参数</source>
        <translation>Clear the calibration</translation>
    </message>
    <message>
        <source>清除参考</source>
        <translation>Clear references</translation>
    </message>
    <message>
        <source>版本：V0.4 ,  2020-05-17</source>
        <translation>Version: V0.4 ,  2020-05-17</translation>
    </message>
    <message>
        <source>状态寄存器 0x0008 的位 n（红：1，灰：0）</source>
        <translation>Bit n of status register 0x0008 (red: 1, grey: 0)</translation>
    </message>
    <message>
        <source>状态寄存器 0x000A 的位 n（红：1，灰：0）</source>
        <translation>Bit n of status register 0x000A (red: 1, grey: 0)</translation>
    </message>
    <message>
        <source>电平(V)：</source>
        <translation>Level (V):</translation>
    </message>
    <message>
        <source>电流量程：</source>
        <translation>Current range:</translation>
    </message>
    <message>
        <source>目前Lua只能在以太网连接下运行</source>
        <translation>Lua runs only over the network link for now</translation>
    </message>
    <message>
        <source>直流偏移(mV)：</source>
        <translation>DC offset (mV):</translation>
    </message>
    <message>
        <source>直流电压（mV）</source>
        <translation>DC voltage (mV)</translation>
    </message>
    <message>
        <source>直流电流（uA）</source>
        <translation>DC current (uA)</translation>
    </message>
    <message>
        <source>直流耦合</source>
        <translation>DC coupling</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rectangular</translation>
    </message>
    <message>
        <source>硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <source>示例波形：尚未收到采集</source>
        <translation>Example traces: no capture received yet</translation>
    </message>
    <message>
        <source>示波器</source>
        <translation>Oscilloscope</translation>
    </message>
    <message>
        <source>示波器设置</source>
        <translation>Oscilloscope settings</translation>
    </message>
    <message>
        <source>程序写入异常</source>
        <translation>Program write error</translation>
    </message>
    <message>
        <source>程序文件名:</source>
        <translation>Program file: </translation>
    </message>
    <message>
        <source>空格</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>窗函数</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>端口号无效：“</source>
        <translation>Invalid port: &quot;</translation>
    </message>
    <message>
        <source>端口已被其他程序占用</source>
        <translation>The port is in use by another program</translation>
    </message>
    <message>
        <source>端口正被其他程序占用。请关闭那个程序后再试。</source>
        <translation>The port is in use by another program. Close that program and try again.</translation>
    </message>
    <message>
        <source>端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>第%1点</source>
        <translation>Point %1</translation>
    </message>
    <message>
        <source>第1点</source>
        <translation>Point 1</translation>
    </message>
    <message>
        <source>第2点</source>
        <translation>Point 2</translation>
    </message>
    <message>
        <source>第3点</source>
        <translation>Point 3</translation>
    </message>
    <message>
        <source>第4点</source>
        <translation>Point 4</translation>
    </message>
    <message>
        <source>等比例</source>
        <translation>Equal scales</translation>
    </message>
    <message>
        <source>管理系统IP地址格式错误</source>
        <translation>Invalid management system IP address</translation>
    </message>
    <message>
        <source>管理系统IP：</source>
        <translation>Management system IP:</translation>
    </message>
    <message>
        <source>管理系统端口号格式错误</source>
        <translation>Invalid management system port</translation>
    </message>
    <message>
        <source>管理系统端口：</source>
        <translation>Management system port:</translation>
    </message>
    <message>
        <source>系统日志</source>
        <translation>System log</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>System settings</translation>
    </message>
    <message>
        <source>系统错误 </source>
        <translation>system error </translation>
    </message>
    <message>
        <source>线圈切换</source>
        <translation>Toggle coil</translation>
    </message>
    <message>
        <source>线圈状态</source>
        <translation>Coil state</translation>
    </message>
    <message>
        <source>终止升级</source>
        <translation>Stop upgrade</translation>
    </message>
    <message>
        <source>网关地址格式错误</source>
        <translation>Invalid gateway address</translation>
    </message>
    <message>
        <source>网关地址：</source>
        <translation>Gateway address:</translation>
    </message>
    <message>
        <source>耗时：%lld秒</source>
        <translation>Time: %lld s</translation>
    </message>
    <message>
        <source>联机状态：</source>
        <translation>Link status: </translation>
    </message>
    <message>
        <source>自动刷新波形</source>
        <translation>Refresh waveform</translation>
    </message>
    <message>
        <source>自动测量</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>自动触发</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>虚拟仪器启动失败（退出码 %1）</source>
        <translation>The virtual instrument did not start (exit code %1)</translation>
    </message>
    <message>
        <source>虚拟仪器已退出（退出码 %1）</source>
        <translation>The virtual instrument has exited (exit code %1)</translation>
    </message>
    <message>
        <source>虚拟仪器没有给出端口</source>
        <translation>The virtual instrument gave no port</translation>
    </message>
    <message>
        <source>视图</source>
        <translation>View</translation>
    </message>
    <message>
        <source>触发位置：</source>
        <translation>Trigger position:</translation>
    </message>
    <message>
        <source>触发模式：</source>
        <translation>Trigger mode:</translation>
    </message>
    <message>
        <source>触发电压 (V)</source>
        <translation>Trigger level (V)</translation>
    </message>
    <message>
        <source>触发电压换算成触发通道量程内的电压</source>
        <translation>The trigger level as a voltage in the trigger channel's range</translation>
    </message>
    <message>
        <source>触发电压的原始值（0 … 65535，32767 为量程中点）</source>
        <translation>The trigger level's raw value (0 … 65535, 32767 the middle of the range)</translation>
    </message>
    <message>
        <source>触发电压：</source>
        <translation>Trigger level:</translation>
    </message>
    <message>
        <source>触发边沿：</source>
        <translation>Trigger edge:</translation>
    </message>
    <message>
        <source>触发通道：</source>
        <translation>Trigger source:</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Log to file</translation>
    </message>
    <message>
        <source>记录文件</source>
        <translation>Log file</translation>
    </message>
    <message>
        <source>记录文件写入失败：%1</source>
        <translation>The log file could not be written: %1</translation>
    </message>
    <message>
        <source>每秒行数</source>
        <translation>Lines per second</translation>
    </message>
    <message>
        <source>文件上限（MB）</source>
        <translation>File limit (MB)</translation>
    </message>
    <message>
        <source>（已达文件上限，记录已停止）</source>
        <translation> (file limit reached, logging stopped)</translation>
    </message>
    <message>
        <source># 文件已达上限 %1 字节，记录停止</source>
        <translation># file limit of %1 bytes reached, logging stopped</translation>
    </message>
    <message>
        <source>记录文件打开失败：%1</source>
        <translation>The log file could not be opened: %1</translation>
    </message>
    <message>
        <source>设备不存在。请检查仪器的USB线是否插好，或在“设置串口”中选择端口。</source>
        <translation>The device does not exist. Check that the instrument's USB cable is plugged in, or choose the port in &quot;Port settings&quot;.</translation>
    </message>
    <message>
        <source>设备拒绝</source>
        <translation>Refused by the instrument</translation>
    </message>
    <message>
        <source>设备无应答</source>
        <translation>No answer from the instrument</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>设置DAC</source>
        <translation>Set DAC</translation>
    </message>
    <message>
        <source>设置TVCC</source>
        <translation>Set TVCC</translation>
    </message>
    <message>
        <source>设置串口</source>
        <translation>Port settings</translation>
    </message>
    <message>
        <source>设置文件保存失败：%1</source>
        <translation>The setup file could not be saved: %1</translation>
    </message>
    <message>
        <source>设置未能保存。</source>
        <translation>The settings could not be saved.</translation>
    </message>
    <message>
        <source>请关闭自动刷新波形再开始扫描</source>
        <translation>Untick &quot;Refresh waveform&quot; before searching</translation>
    </message>
    <message>
        <source>请打开串口</source>
        <translation>Open the serial port</translation>
    </message>
    <message>
        <source>请打开文件！</source>
        <translation>Open a file!</translation>
    </message>
    <message>
        <source>请选择一个终端</source>
        <translation>Choose an instrument</translation>
    </message>
    <message>
        <source>读取数据异常</source>
        <translation>Read error</translation>
    </message>
    <message>
        <source>读取波形</source>
        <translation>Read capture</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>读校准参数</source>
        <translation>Read calibration</translation>
    </message>
    <message>
        <source>读校准参数成功</source>
        <translation>Calibration read</translation>
    </message>
    <message>
        <source>读校准参数没有应答，未复制</source>
        <translation>No answer to the calibration read; nothing copied</translation>
    </message>
    <message>
        <source>负载电压</source>
        <translation>Load (V)</translation>
    </message>
    <message>
        <source>负载电压(V)</source>
        <translation>Load voltage (V)</translation>
    </message>
    <message>
        <source>负载电压校准点</source>
        <translation>Load voltage calibration point</translation>
    </message>
    <message>
        <source>负载电压：</source>
        <translation>Load voltage:</translation>
    </message>
    <message>
        <source>负载电流</source>
        <translation>Load (mA)</translation>
    </message>
    <message>
        <source>负载电流1(120mA档)</source>
        <translation>Load current 1 (120mA range)</translation>
    </message>
    <message>
        <source>负载电流1校准点</source>
        <translation>Load current 1 calibration point</translation>
    </message>
    <message>
        <source>负载电流2(1200mA档)</source>
        <translation>Load current 2 (1200mA range)</translation>
    </message>
    <message>
        <source>负载电流2校准点</source>
        <translation>Load current 2 calibration point</translation>
    </message>
    <message>
        <source>负载电流：</source>
        <translation>Load current:</translation>
    </message>
    <message>
        <source>软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <source>载入参考</source>
        <translation>Load reference</translation>
    </message>
    <message>
        <source>输入模拟量</source>
        <translation>Analog inputs</translation>
    </message>
    <message>
        <source>输入状态</source>
        <translation>Input state</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Outputs</translation>
    </message>
    <message>
        <source>输出关闭</source>
        <translation>Output off</translation>
    </message>
    <message>
        <source>输出已关闭</source>
        <translation>Output off</translation>
    </message>
    <message>
        <source>输出已打开</source>
        <translation>Output on</translation>
    </message>
    <message>
        <source>输出模拟量</source>
        <translation>Analog outputs</translation>
    </message>
    <message>
        <source>输出状态</source>
        <translation>Output status</translation>
    </message>
    <message>
        <source>输出设置</source>
        <translation>Output setting</translation>
    </message>
    <message>
        <source>运算</source>
        <translation>Math</translation>
    </message>
    <message>
        <source>运算刻度</source>
        <translation>Math scale</translation>
    </message>
    <message>
        <source>这不是串口设备。</source>
        <translation>This is not a serial device.</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <source>进度：%lld%%</source>
        <translation>Progress: %lld%%</translation>
    </message>
    <message>
        <source>连接虚拟仪器</source>
        <translation>Connect virtual instrument</translation>
    </message>
    <message>
        <source>通信接口</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>通信接口选择以太网或WiFi再开始扫描</source>
        <translation>Choose Ethernet or WiFi as the interface before searching</translation>
    </message>
    <message>
        <source>通信接口：</source>
        <translation>Interface:</translation>
    </message>
    <message>
        <source>通信超时，下载失败</source>
        <translation>Timed out; download failed</translation>
    </message>
    <message>
        <source>逻辑分析仪</source>
        <translation>Logic analyser</translation>
    </message>
    <message>
        <source>采样深度：</source>
        <translation>Record length:</translation>
    </message>
    <message>
        <source>采样频率 </source>
        <translation>Sample rate </translation>
    </message>
    <message>
        <source>采样频率(Hz）：</source>
        <translation>Sample rate (Hz):</translation>
    </message>
    <message>
        <source>采集中（%1）</source>
        <translation>Running (%1)</translation>
    </message>
    <message>
        <source>采集状态</source>
        <translation>Acquisition state</translation>
    </message>
    <message>
        <source>采集设置</source>
        <translation>Acquisition</translation>
    </message>
    <message>
        <source>采集：%1 次/秒</source>
        <translation>Captures: %1/s</translation>
    </message>
    <message>
        <source>链路未打开，采集命令未发出：请在“系统设置”打开串口，或用 帮助 → 连接虚拟仪器</source>
        <translation>The link is closed and the acquisition command was not sent: open the serial port under &quot;System settings&quot;, or use Help → Connect virtual instrument</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>频率(Hz)：</source>
        <translation>Frequency (Hz):</translation>
    </message>
    <message>
        <source>频率光标%1</source>
        <translation>Frequency cursor %1</translation>
    </message>
    <message>
        <source>频率光标%1 (Hz)</source>
        <translation>Frequency cursor %1 (Hz)</translation>
    </message>
    <message>
        <source>频率光标%1读数</source>
        <translation>Frequency cursor %1 reading</translation>
    </message>
    <message>
        <source>频谱</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>高侧电流</source>
        <translation>High-side current</translation>
    </message>
    <message>
        <source>高度+</source>
        <translation>Height +</translation>
    </message>
    <message>
        <source>高度-</source>
        <translation>Height -</translation>
    </message>
    <message>
        <source>高度自适应</source>
        <translation>Fit height</translation>
    </message>
    <message>
        <source>高电平 = 直流偏移(mV) + 幅度Vpp(mV)/2</source>
        <translation>High level = DC offset (mV) + amplitude Vpp (mV)/2</translation>
    </message>
    <message>
        <source>（</source>
        <translation> (</translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>）。</source>
        <translation>).</translation>
    </message>
    <message>
        <source>，上次通信无应答</source>
        <translation>, last exchange unanswered</translation>
    </message>
    <message>
        <source>，上次通信有应答</source>
        <translation>, last exchange answered</translation>
    </message>
    <message>
        <source>，上次通信被仪器拒绝</source>
        <translation>, last exchange refused by the instrument</translation>
    </message>
    <message>
        <source>，仪器重新接上后自动打开</source>
        <translation>, opens again when the instrument is back</translation>
    </message>
    <message>
        <source>，尚未通信</source>
        <translation>, no exchange yet</translation>
    </message>
    <message>
        <source>，显示：%1 次/秒</source>
        <translation>, drawn: %1/s</translation>
    </message>
    <message>
        <source>，等待仪器接上后自动打开（“关闭串口”停止等待）</source>
        <translation>, waiting for the instrument to be plugged in (&quot;Close port&quot; stops the wait)</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>：无</source>
        <translation>: none</translation>
    </message>
    <message>
        <source>：系统错误 </source>
        <translation>: system error </translation>
    </message>
    <message>
        <source>，异常码 </source>
        <translation>, exception code </translation>
    </message>
    <message>
        <source> 未打开：</source>
        <translation> not opened: </translation>
    </message>
    <message>
        <source>已关闭 (closed)</source>
        <translation>closed</translation>
    </message>
    <message>
        <source>执行异常</source>
        <translation>Refused, exception</translation>
    </message>
    <message>
        <source>%1 水平滚动条</source>
        <translation>%1 horizontal scroll bar</translation>
    </message>
    <message>
        <source>%1 垂直滚动条</source>
        <translation>%1 vertical scroll bar</translation>
    </message>
    <message>
        <source>D%1 输入 -</source>
        <translation>D%1 input -</translation>
    </message>
    <message>
        <source>D%1 线圈状态 -</source>
        <translation>D%1 coil state -</translation>
    </message>
    <message>
        <source>D%1 输入 %2</source>
        <translation>D%1 input %2</translation>
    </message>
    <message>
        <source>D%1 线圈状态 %2</source>
        <translation>D%1 coil state %2</translation>
    </message>
    <message>
        <source>信号与直流输出</source>
        <translation>Generator and DC outputs</translation>
    </message>
    <message>
        <source>功能页</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>横轴</source>
        <translation>Horizontal axis</translation>
    </message>
    <message>
        <source>%1：轴 %2 ~ %3 %4，%5 点，最小 %6，最大 %7，最后 %8</source>
        <translation>%1: axis %2 to %3 %4, %5 points, least %6, greatest %7, last %8</translation>
    </message>
    <message>
        <source>无波形</source>
        <translation>No trace</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>UDP 监听端口未打开，Lua 打印的内容不会显示：勾选“%1”</source>
        <translation>The UDP listening port is closed, so what Lua prints is not shown: tick "%1"</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>打开或关闭串口后，这里显示串口、波特率和校验</source>
        <translation>Once the serial port is opened or closed, its name, baud rate and parity show here</translation>
    </message>
    <message>
        <source>升级开始后，这里显示每一步和进度</source>
        <translation>Once an upgrade starts, each stage and the progress show here</translation>
    </message>
    <message>
        <source>升级开始后，这里显示传送的耗时</source>
        <translation>Once an upgrade starts, the time of the transfer shows here</translation>
    </message>
    <message>
        <source>上升时间</source>
        <translation>Rise</translation>
    </message>
    <message>
        <source>下降时间</source>
        <translation>Fall</translation>
    </message>
    <message>
        <source>正脉宽</source>
        <translation>+Width</translation>
    </message>
    <message>
        <source>负脉宽</source>
        <translation>-Width</translation>
    </message>
    <message>
        <source>过冲</source>
        <translation>Overshoot</translation>
    </message>
    <message>
        <source>下冲</source>
        <translation>Undershoot</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std dev</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>重置统计</source>
        <translation>Reset statistics</translation>
    </message>
    <message>
        <source>已统计：%1 次采集</source>
        <translation>Measured: %1 captures</translation>
    </message>
    <message>
        <source>已写入 %1 次采集，%2 次/秒，%3 MB，丢失 %4</source>
        <translation>Written %1 captures, %2 per second, %3 MB, lost %4</translation>
    </message>
    <message>
        <source>录制结束：%1</source>
        <translation>Recording ended: %1</translation>
    </message>
    <message>
        <source>已达到设定时长</source>
        <translation>the set duration was reached</translation>
    </message>
    <message>
        <source>已达到设定采集次数</source>
        <translation>the set number of captures was reached</translation>
    </message>
    <message>
        <source>已达到文件大小上限</source>
        <translation>the file size limit was reached</translation>
    </message>
    <message>
        <source>录制文件的文件夹已不存在</source>
        <translation>the recording's folder no longer exists</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>已达到系统的文件大小限制</source>
        <translation>the system's file size limit (ulimit -f) was reached</translation>
    </message>
    <message>
        <source>写入录制文件失败</source>
        <translation>writing the recording file failed</translation>
    </message>
    <message>
        <source>无法创建录制文件 %1</source>
        <translation>cannot create the recording file %1</translation>
    </message>
    <message>
        <source>不是 HDF5 文件</source>
        <translation>not an HDF5 file</translation>
    </message>
    <message>
        <source>HDF5 文件已损坏，无法读取</source>
        <translation>the HDF5 file is damaged and cannot be read</translation>
    </message>
    <message>
        <source>不是录制文件：缺少 %1</source>
        <translation>not a recording: %1 is missing</translation>
    </message>
    <message>
        <source>录制文件的设置无效：%1</source>
        <translation>the recording's settings are not valid: %1</translation>
    </message>
    <message>
        <source>录制文件已损坏：数据集的形状与采样深度不符</source>
        <translation>the recording is damaged: a dataset's shape does not match the depth</translation>
    </message>
    <message>
        <source>%1 Hz  增益 %2  相位 %3</source>
        <translation>%1 Hz  gain %2  phase %3</translation>
    </message>
    <message>
        <source>%1 Hz，相位 %2°</source>
        <translation>%1 Hz, phase %2°</translation>
    </message>
    <message>
        <source>-3 dB点</source>
        <translation>-3 dB point</translation>
    </message>
    <message>
        <source>-3 dB点：</source>
        <translation>-3 dB point:</translation>
    </message>
    <message>
        <source>-3 dB：%1 Hz，相位 %2°</source>
        <translation>-3 dB: %1 Hz, phase %2°</translation>
    </message>
    <message>
        <source>仪器拒绝了 %1 Hz 这一点的命令：扫描已停止，保留已测的 %2 点</source>
        <translation>The instrument refused the command of the %1 Hz point: sweep stopped, %2 points kept</translation>
    </message>
    <message>
        <source>停止扫描</source>
        <translation>Stop sweep</translation>
    </message>
    <message>
        <source>光标：</source>
        <translation>Cursor:</translation>
    </message>
    <message>
        <source>参考通道：</source>
        <translation>Reference:</translation>
    </message>
    <message>
        <source>响应通道</source>
        <translation>Response</translation>
    </message>
    <message>
        <source>响应通道：</source>
        <translation>Response:</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>增益 (dB)</source>
        <translation>Gain (dB)</translation>
    </message>
    <message>
        <source>对数</source>
        <translation>Logarithmic</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>已测 %1 点，共 %2 点</source>
        <translation>%1 of %2 points measured</translation>
    </message>
    <message>
        <source>幅频与相频特性</source>
        <translation>Gain and phase response</translation>
    </message>
    <message>
        <source>开始扫描</source>
        <translation>Start sweep</translation>
    </message>
    <message>
        <source>扫描完成：%1 点</source>
        <translation>Sweep done: %1 points</translation>
    </message>
    <message>
        <source>扫描已停止：保留已测的 %1 点</source>
        <translation>Sweep stopped: %1 points kept</translation>
    </message>
    <message>
        <source>扫描状态</source>
        <translation>Sweep state</translation>
    </message>
    <message>
        <source>扫描设置</source>
        <translation>Sweep settings</translation>
    </message>
    <message>
        <source>扫描进度</source>
        <translation>Sweep progress</translation>
    </message>
    <message>
        <source>未扫描</source>
        <translation>No sweep yet</translation>
    </message>
    <message>
        <source>每点稳定时间(ms)：</source>
        <translation>Settling per point (ms):</translation>
    </message>
    <message>
        <source>没有可导出的扫描结果，请先扫描</source>
        <translation>No sweep to export: run a sweep first</translation>
    </message>
    <message>
        <source>点数：</source>
        <translation>Points:</translation>
    </message>
    <message>
        <source>相位</source>
        <translation>Phase</translation>
    </message>
    <message>
        <source>相位 (°)</source>
        <translation>Phase (°)</translation>
    </message>
    <message>
        <source>第 %1 点，共 %2 点：%3 Hz</source>
        <translation>Point %1 of %2: %3 Hz</translation>
    </message>
    <message>
        <source>线性</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>终止频率(Hz)：</source>
        <translation>Stop frequency (Hz):</translation>
    </message>
    <message>
        <source>网络分析</source>
        <translation>Network analyzer</translation>
    </message>
    <message>
        <source>联机中断：扫描已停止，保留已测的 %1 点</source>
        <translation>Link lost: sweep stopped, %1 points kept</translation>
    </message>
    <message>
        <source>起始频率 %1 Hz 须低于终止频率 %2 Hz：未发送任何命令</source>
        <translation>The start frequency %1 Hz must be below the stop frequency %2 Hz: nothing was sent</translation>
    </message>
    <message>
        <source>起始频率(Hz)：</source>
        <translation>Start frequency (Hz):</translation>
    </message>
    <message>
        <source>采集已停止：扫描期间两个通道归网络分析使用</source>
        <translation>Acquisition stopped: the sweep uses both channels</translation>
    </message>
    <message>
        <source>频率 (Hz)</source>
        <translation>Frequency (Hz)</translation>
    </message>
    <message>
        <source>频率间隔：</source>
        <translation>Spacing:</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>把每次采集写入一个 HDF5 文件 (Ctrl+R)</source>
        <translation>Write every capture into one HDF5 file (Ctrl+R)</translation>
    </message>
    <message>
        <source>录制</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>HDF5 录制 (*.h5)</source>
        <translation>HDF5 recording (*.h5)</translation>
    </message>
    <message>
        <source>与仪器的连接中断</source>
        <translation>the link to the instrument was lost</translation>
    </message>
    <message>
        <source>录制中的采集</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>采集序号</source>
        <translation>Sequence</translation>
    </message>
    <message>
        <source>第 %1 次采集无法读取</source>
        <translation>capture %1 cannot be read</translation>
    </message>
    <message>
        <source>录制文件 %1：第 %2 / %3 次采集，序号 %4，%5（未读取仪器）</source>
        <translation>Recording %1: capture %2 of %3, sequence %4, %5 (the instrument is not being read)</translation>
    </message>
    <message>
        <source>录制文件中没有完整的采集</source>
        <translation>the recording holds no whole capture</translation>
    </message>
    <message>
        <source>录制时长</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>录制次数</source>
        <translation>Captures</translation>
    </message>
    <message>
        <source>文件上限</source>
        <translation>Size limit</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>no limit</translation>
    </message>
    <message>
        <source>0 为不限</source>
        <translation>0: no limit</translation>
    </message>
    <message>
        <source>录制的时长、次数和文件大小上限</source>
        <translation>The recording's duration, number of captures and file size limit</translation>
    </message>
    <message>
        <source>录制限制</source>
        <translation>Recording limits</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
</TS>
