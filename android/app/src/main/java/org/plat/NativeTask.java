package org.plat;

/**
 * A native task handed to Java by the JNI bridge's runOnUiThread. The task lives in native
 * memory; nativeRun runs it and frees it, so it must be handed back exactly once, however
 * often run() is called.
 */
public final class NativeTask implements Runnable {
    private long task;

    public NativeTask(long task) {
        this.task = task;
    }

    @Override
    public void run() {
        long once;
        synchronized (this) {
            once = task;
            task = 0;
        }
        if (once != 0) {
            nativeRun(once);
        }
    }

    private static native void nativeRun(long task);
}
