package android.content;

import android.os.Parcelable;
import java.util.LinkedHashMap;
import java.util.Map;
import org.plat.standin.Calls;

/**
 * Stand-in for the framework's Intent: the constants, setters and overloads the share step
 * uses, with the framework's values and signatures (putExtra is overloaded, so a wrong
 * declared type picks a different method or none).
 */
public class Intent implements Parcelable {
    public static final String ACTION_SEND = "android.intent.action.SEND";
    public static final String ACTION_CHOOSER = "android.intent.action.CHOOSER";
    public static final String EXTRA_STREAM = "android.intent.extra.STREAM";
    public static final String EXTRA_TEXT = "android.intent.extra.TEXT";
    public static final String EXTRA_SUBJECT = "android.intent.extra.SUBJECT";
    public static final String EXTRA_INTENT = "android.intent.extra.INTENT";
    public static final String EXTRA_TITLE = "android.intent.extra.TITLE";

    private String action;
    private String type;
    private final Map<String, Object> extras = new LinkedHashMap<>();

    public Intent() {
        Calls.enter("new Intent");
    }

    private Intent(String action) {
        this.action = action;
    }

    public Intent setAction(String action) {
        Calls.enter("Intent.setAction", action);
        this.action = action;
        return this;
    }

    public Intent setType(String type) {
        Calls.enter("Intent.setType", type);
        this.type = type;
        return this;
    }

    public Intent putExtra(String name, Parcelable value) {
        Calls.enter("Intent.putExtra/Parcelable", name, value);
        extras.put(name, value);
        return this;
    }

    public Intent putExtra(String name, String value) {
        Calls.enter("Intent.putExtra/String", name, value);
        extras.put(name, value);
        return this;
    }

    public Intent putExtra(String name, CharSequence value) {
        Calls.enter("Intent.putExtra/CharSequence", name, value);
        extras.put(name, value);
        return this;
    }

    public static Intent createChooser(Intent target, CharSequence title) {
        Calls.enter("Intent.createChooser", target, title);
        Intent chooser = new Intent(ACTION_CHOOSER);
        chooser.extras.put(EXTRA_INTENT, target);
        chooser.extras.put(EXTRA_TITLE, title);
        return chooser;
    }

    @Override
    public String toString() {
        return "{action=" + action + ", type=" + type + ", extras=" + extras + "}";
    }
}
