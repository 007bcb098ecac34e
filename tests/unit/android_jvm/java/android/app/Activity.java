package android.app;

import android.content.Context;
import android.content.Intent;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import org.plat.standin.Calls;

/**
 * Stand-in for the framework's Activity: runOnUiThread posts to one Java thread named "ui"
 * (the main looper's place), startActivity records the intent.
 */
public class Activity extends Context {
    private static final ExecutorService ui = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "ui");
        t.setDaemon(true);
        return t;
    });

    public void runOnUiThread(Runnable action) {
        Calls.enter("Activity.runOnUiThread", action == null ? null : action.getClass().getName());
        ui.execute(action);
    }

    public void startActivity(Intent intent) {
        Calls.enter("Activity.startActivity", intent);
    }

    /** Waits until every task posted so far has run. */
    public static void drainUiThread() throws Exception {
        ui.submit(() -> {}).get();
    }
}
